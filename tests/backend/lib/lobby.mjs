// The lobby: the room list "/room/all", the pictures it names (flags, room icons, badges), and the
// lobby channel "/home-io" on which tests make the server announce "room_changed",
// "groups_refresh" and "settings_refresh". (The terms page is app_info.mjs's.)
//
// The room list comes from fixtures/lobby_rooms.json; "{{base}}" in it stands for this server's
// address as the client reached it. Tests change the served list and script answers through
// /__test/lobby/.

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const IMAGES = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "fixtures", "lobby_images");
const IMAGE_NAME = /^[a-z0-9_-]+\.png$/;
const LOBBY_PATH = "/home-io";

// Every "{{base}}" inside the value, replaced.
function withBase(value, base) {
  return JSON.parse(JSON.stringify(value).replaceAll("{{base}}", base));
}

function writeAnswer(res, status, body) {
  if (res.writableEnded || res.destroyed) return;
  let data;
  let type = "application/json";
  if (body === undefined || body === null) {
    data = "";
    type = "text/plain; charset=utf-8";
  } else if (typeof body === "object" && Object.keys(body).length === 1 && "json" in body) {
    data = JSON.stringify(body.json);
  } else if (typeof body === "object" && Object.keys(body).length === 1 && "text" in body) {
    data = String(body.text);
    type = "text/plain; charset=utf-8";
  } else {
    data = JSON.stringify(body);
  }
  res.writeHead(status, { "Content-Type": type, "Content-Length": Buffer.byteLength(data) });
  res.end(data);
}

export function install(ctx) {
  const { HttpError, HANDLED } = ctx;
  const fresh = () => ({
    rooms: ctx.fixture("lobby_rooms"),
    scripts: [],
    requests: [],
    pending: new Set(),
    seq: 0,
  });
  let state = (ctx.state.lobby = fresh());
  ctx.onReset(() => {
    for (const res of state.pending) res.destroy();
    state = ctx.state.lobby = fresh();
  });

  const baseOf = (req) => `http://${req.headers.host ?? "127.0.0.1"}`;

  // The answer is taken when the request arrives, so a slow answer keeps the list it was asked for
  // even when the list changes meanwhile. Scripts apply in the order they were given.
  ctx.route("GET", "/room/all", async (req) => {
    state.requests.push({ seq: ++state.seq, time: Date.now() });
    const script = state.scripts[0];
    if (script && script.times !== undefined && --script.times <= 0) state.scripts.shift();
    const res = req.res;
    if (script?.silent) {
      state.pending.add(res);
      res.on("close", () => state.pending.delete(res));
      return HANDLED;
    }
    const status = script?.status ?? 200;
    const answer = script && script.body !== undefined ? script.body : withBase(state.rooms, baseOf(req));
    if (script?.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, script.delayMs));
    writeAnswer(res, status, answer);
    return HANDLED;
  });

  ctx.route("GET", "/lobby/images/:name", (req) => {
    const name = req.params.name;
    if (!IMAGE_NAME.test(name)) throw new HttpError(404, "no such picture");
    let data;
    try {
      data = fs.readFileSync(path.join(IMAGES, name));
    } catch {
      throw new HttpError(404, "no such picture");
    }
    req.res.writeHead(200, { "Content-Type": "image/png", "Content-Length": data.length, "Cache-Control": "max-age=3600" });
    req.res.end(data);
    return HANDLED;
  });

  const lobbySockets = () => ctx.ioFor(LOBBY_PATH).of("/").sockets;
  function announce(event, payload) {
    const sockets = [...lobbySockets().values()];
    for (const socket of sockets) {
      if (payload === undefined) socket.emit(event);
      else socket.emit(event, payload);
    }
    return { sent: sockets.length };
  }

  // Every record of the room in the served list.
  function recordsOf(roomId) {
    const found = [];
    for (const group of state.rooms.data ?? []) {
      for (const room of group.rooms ?? []) if (room._id === roomId) found.push(room);
    }
    return found;
  }

  // {status?, body?, delayMs?, silent?, times?}: how "/room/all" answers from now on, or for the
  // next `times` requests (then the next script given, else the served list).
  ctx.route("POST", "/__test/lobby/answer", (req) => {
    const b = req.body ?? {};
    if (b.status !== undefined && !Number.isInteger(b.status)) throw new HttpError(400, `"status" must be an integer`);
    if (state.scripts.length > 0 && state.scripts.at(-1).times === undefined) state.scripts.pop();
    state.scripts.push({
      status: b.status,
      body: b.body,
      delayMs: Number.isInteger(b.delayMs) ? b.delayMs : 0,
      silent: b.silent === true,
      times: Number.isInteger(b.times) && b.times > 0 ? b.times : undefined,
    });
    return { ok: true };
  });

  ctx.route("DELETE", "/__test/lobby/answer", () => {
    state.scripts = [];
    return { ok: true };
  });

  // The "/room/all" requests received, oldest first.
  ctx.route("GET", "/__test/lobby/requests", () => ({ count: state.requests.length, requests: state.requests }));

  // The served list as it is now ("{{base}}" left in place).
  ctx.route("GET", "/__test/lobby/rooms", () => state.rooms);

  // {roomId, changes}: merges changes into every record of the room in the served list and
  // announces the first record; {room}: announces that room as it is; {payload}: announces the
  // payload untouched (for malformed announcements).
  ctx.route("POST", "/__test/lobby/room_changed", (req) => {
    const b = req.body ?? {};
    if ("payload" in b) return announce("room_changed", b.payload);
    if (b.room !== undefined) return announce("room_changed", { data: withBase(b.room, baseOf(req)) });
    if (typeof b.roomId !== "string") throw new HttpError(400, `"roomId", "room" or "payload" is needed`);
    const records = recordsOf(b.roomId);
    if (records.length === 0) throw new HttpError(404, `no room ${b.roomId} in the list`);
    for (const record of records) Object.assign(record, b.changes ?? {});
    return announce("room_changed", { data: withBase(records[0], baseOf(req)) });
  });

  // {data?}: replaces the served groups when given, then announces "groups_refresh".
  ctx.route("POST", "/__test/lobby/groups_refresh", (req) => {
    const b = req.body ?? {};
    if (b.data !== undefined) {
      if (!Array.isArray(b.data)) throw new HttpError(400, `"data" must be a list of groups`);
      state.rooms = { ok: true, data: b.data };
    }
    return announce("groups_refresh", {});
  });

  ctx.route("POST", "/__test/lobby/settings_refresh", () => announce("settings_refresh", {}));
}
