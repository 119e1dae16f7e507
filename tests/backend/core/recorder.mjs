// Keeps what tests need to check afterwards: every connection with its query exactly as it came,
// and every event a client sent.

export class Recorder {
  constructor(io) {
    this.connections = [];
    this.events = [];
    this.seq = 0;
    for (const [path, server] of Object.entries(io)) {
      server.on("connection", (socket) => this.track(path, socket));
    }
  }

  track(path, socket) {
    const url = socket.handshake.url ?? "";
    const mark = url.indexOf("?");
    const rawQuery = mark >= 0 ? url.slice(mark + 1) : "";
    const entry = {
      path,
      id: socket.id,
      rawQuery,
      // Decoded pairs in the order they came; duplicates kept.
      query: [...new URLSearchParams(rawQuery)],
      auth: socket.handshake.auth ?? {},
      headers: socket.handshake.headers,
      connected: true,
      disconnectReason: null,
    };
    this.connections.push(entry);
    socket.onAny((event, ...args) => {
      const ack = typeof args[args.length - 1] === "function";
      if (ack) args = args.slice(0, -1);
      this.events.push({
        seq: ++this.seq,
        time: Date.now(),
        path,
        socketId: socket.id,
        event,
        args: toJson(args),
        ack,
      });
    });
    socket.on("disconnect", (reason) => {
      entry.connected = false;
      entry.disconnectReason = reason;
    });
  }

  // Forgets past events and closed connections; open connections stay listed.
  reset() {
    this.events = [];
    this.connections = this.connections.filter((c) => c.connected);
  }
}

// Buffers become {"$binary": base64}, the same form the control interface accepts.
export function toJson(value) {
  if (Buffer.isBuffer(value) || value instanceof ArrayBuffer || ArrayBuffer.isView(value)) {
    return { $binary: Buffer.from(value.buffer ?? value, value.byteOffset ?? 0, value.byteLength).toString("base64") };
  }
  if (Array.isArray(value)) return value.map(toJson);
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, toJson(v)]));
  }
  return value;
}

export function fromJson(value) {
  if (Array.isArray(value)) return value.map(fromJson);
  if (value && typeof value === "object") {
    const keys = Object.keys(value);
    if (keys.length === 1 && keys[0] === "$binary" && typeof value.$binary === "string") {
      return Buffer.from(value.$binary, "base64");
    }
    return Object.fromEntries(keys.map((k) => [k, fromJson(value[k])]));
  }
  return value;
}
