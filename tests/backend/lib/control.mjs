// Control interface for tests, under /__test/ on the REST port: inspect connections and what
// clients sent, make the server emit or misbehave, script acknowledgement replies.

import { fromJson, toJson } from "../core/recorder.mjs";

const DEFAULT_PATH = "/socket.io";
const DEFAULT_ACK = [{ ok: true }];

export function install(ctx) {
  const { HttpError, recorder } = ctx;
  const state = (ctx.state.control = { acks: new Map(), rejects: new Map() });
  ctx.onReset(() => {
    state.acks.clear();
    state.rejects.clear();
  });

  for (const path of ctx.ioPaths) {
    const io = ctx.io[path];
    io.use((socket, next) => {
      const rule = state.rejects.get(path);
      if (!rule) return next();
      const err = new Error(rule.message ?? "rejected");
      if (rule.data !== undefined) err.data = rule.data;
      next(err);
    });
    io.on("connection", (socket) => {
      // Runs before the socket's own event listeners, so a scripted reply wins over a module's.
      socket.onAny((event, ...args) => {
        const ack = args[args.length - 1];
        if (typeof ack !== "function") return;
        const rule = state.acks.get(event);
        if (rule && (!rule.path || rule.path === path)) {
          if (rule.silent) return;
          const replyArgs = fromJson(rule.args ?? []);
          if (rule.delayMs > 0) setTimeout(() => ack(...replyArgs), rule.delayMs);
          else ack(...replyArgs);
          return;
        }
        // Nobody else handles this event: answer so that the client's callback runs.
        if (socket.listeners(event).length === 0) ack(...DEFAULT_ACK);
      });
    });
  }

  const pathOf = (body) => body?.path ?? DEFAULT_PATH;

  // The sockets a request aims at: the one named by "socket", else every socket on "path".
  function targets(body) {
    const sockets = ctx.ioFor(pathOf(body)).of("/").sockets;
    if (body?.socket === undefined) return [...sockets.values()];
    const socket = sockets.get(body.socket);
    if (!socket) throw new HttpError(404, `no socket ${body.socket} on ${pathOf(body)}`);
    return [socket];
  }

  function need(body, key, type) {
    if (typeof body?.[key] !== type) throw new HttpError(400, `"${key}" must be a ${type}`);
    return body[key];
  }

  ctx.route("GET", "/__test/health", () => ({ ok: true }));

  ctx.route("POST", "/__test/reset", () => {
    ctx.reset();
    return { ok: true };
  });

  ctx.route("GET", "/__test/connections", (req) => {
    const path = req.query.get("path");
    const all = req.query.get("all") === "1";
    return recorder.connections.filter((c) => (!path || c.path === path) && (all || c.connected));
  });

  ctx.route("GET", "/__test/received", (req) => {
    const q = req.query;
    return recorder.events.filter(
      (e) =>
        (!q.get("path") || e.path === q.get("path")) &&
        (!q.get("event") || e.event === q.get("event")) &&
        (!q.get("socket") || e.socketId === q.get("socket")),
    );
  });

  ctx.route("DELETE", "/__test/received", () => {
    recorder.events = [];
    return { ok: true };
  });

  ctx.route("POST", "/__test/emit", async (req) => {
    const body = req.body ?? {};
    const event = need(body, "event", "string");
    const args = fromJson(body.args ?? []);
    if (!Array.isArray(args)) throw new HttpError(400, `"args" must be a list`);
    const sockets = targets(body);
    if (!body.ack) {
      for (const s of sockets) s.emit(event, ...args);
      return { sent: sockets.length };
    }
    if (body.socket === undefined) throw new HttpError(400, `an emit with ack needs "socket"`);
    const timeoutMs = body.timeoutMs ?? 5000;
    return new Promise((resolve, reject) => {
      sockets[0].timeout(timeoutMs).emit(event, ...args, (err, ...ackArgs) => {
        if (err) reject(new HttpError(504, "no acknowledgement from the client"));
        else resolve({ ack: toJson(ackArgs) });
      });
    });
  });

  // {event, args?, path?, delayMs?, silent?}: how the server acknowledges that event from now on.
  ctx.route("POST", "/__test/acks", (req) => {
    const body = req.body ?? {};
    const event = need(body, "event", "string");
    state.acks.set(event, {
      args: body.args,
      path: body.path,
      delayMs: body.delayMs ?? 0,
      silent: body.silent === true,
    });
    return { ok: true };
  });

  ctx.route("DELETE", "/__test/acks", () => {
    state.acks.clear();
    return { ok: true };
  });

  // {path?, message, data?}: new connections on that path get CONNECT_ERROR until DELETE.
  ctx.route("POST", "/__test/reject", (req) => {
    const body = req.body ?? {};
    state.rejects.set(pathOf(body), { message: body.message, data: body.data });
    return { ok: true };
  });

  ctx.route("DELETE", "/__test/reject", () => {
    state.rejects.clear();
    return { ok: true };
  });

  ctx.route("POST", "/__test/disconnect", (req) => {
    const sockets = targets(req.body);
    for (const s of sockets) s.disconnect(true);
    return { disconnected: sockets.length };
  });

  // Kills the TCP connection under the socket: no Socket.IO or WebSocket close reaches the client.
  ctx.route("POST", "/__test/drop", (req) => {
    const sockets = targets(req.body);
    for (const s of sockets) rawSocket(s).terminate();
    return { dropped: sockets.length };
  });

  ctx.route("POST", "/__test/pings", (req) => {
    const body = req.body ?? {};
    const paused = need(body, "paused", "boolean");
    const sockets = targets(body);
    for (const s of sockets) (paused ? pausePings : resumePings)(s.conn);
    return { changed: sockets.length };
  });

  // {frames: [{text} | {base64} | {zeros}]}: written to the WebSocket as they are, no framing
  // added; {zeros: n} is a binary frame of n zero bytes, for sizes too large to spell out.
  ctx.route("POST", "/__test/raw", (req) => {
    const body = req.body ?? {};
    const frames = body.frames;
    if (!Array.isArray(frames)) throw new HttpError(400, `"frames" must be a list`);
    const sockets = targets(body);
    for (const s of sockets) {
      const ws = rawSocket(s);
      for (const f of frames) {
        if (typeof f.text === "string") ws.send(f.text, { binary: false });
        else if (typeof f.base64 === "string") ws.send(Buffer.from(f.base64, "base64"), { binary: true });
        else if (Number.isInteger(f.zeros) && f.zeros >= 0) ws.send(Buffer.alloc(f.zeros), { binary: true });
        else throw new HttpError(400, "a frame needs text, base64 or zeros");
      }
    }
    return { sent: sockets.length };
  });
}

function rawSocket(socket) {
  const ws = socket.conn.transport?.socket;
  if (!ws || typeof ws.terminate !== "function") throw new Error("socket is not on the websocket transport");
  return ws;
}

// The engine schedules one ping per interval and then waits pingTimeout for the pong; while
// paused, pings are swallowed and the wait is skipped, so only the client can notice the silence.
function pausePings(conn) {
  if (conn.pingsPaused) return;
  conn.pingsPaused = true;
  const sendPacket = conn.sendPacket;
  conn.sendPacket = function (type, ...rest) {
    if (type === "ping") return;
    return sendPacket.call(this, type, ...rest);
  };
  conn.resetPingTimeout = function () {
    clearTimeout(this.pingTimeoutTimer);
    this.pingTimeoutTimer = null;
  };
  conn.resetPingTimeout();
}

function resumePings(conn) {
  if (!conn.pingsPaused) return;
  conn.pingsPaused = false;
  delete conn.sendPacket;
  delete conn.resetPingTimeout;
  clearTimeout(conn.pingIntervalTimer);
  conn.schedulePing();
}
