// Room administration on the REST port: per-room administration state (room record, accounts,
// bans, banned countries, word filters, member files, admin and entry logs), the acting user read
// from the "token" header with its rights, and the routes of the room record (info, update, icon,
// countries). Other administration routes are added with adminRoute() over the same state.
//
// Control (under /__test/room_admin/):
//   POST   rooms     {roomId, details?, accounts?, ...lists}: (re)seeds that room's state
//   GET    rooms/:roomId: the room's whole state
//   POST   answer    {operation, status?, body?, delayMs?, hold?, times?, drop?, trickleMs?}: how that
//                    operation answers from now on (a body {ok:false,...} with no status answers 200
//                    ok:false; a held request answers only once released; drop: the connection is
//                    closed without an answer; trickleMs: the status and headers at once, then the
//                    body one byte every trickleMs)
//   POST   release   {operation?}: lets the held requests of that operation (or all) answer
//   GET    received  ?operation=name: what the administration routes received, oldest first
//   DELETE received / answer: forget them

const RIGHTS = 17;

// Permission positions used by the routes.
export const RIGHT = {
  banDevice: 0, liftBans: 1, manageAccounts: 4, roomSettings: 7, adminLog: 8, entryLog: 9,
  manageMembers: 11, manageAdmins: 12, manageSuperAdmins: 13, manageMasters: 14, wordFilter: 15, lockRoom: 16,
};

export function can(user, position) {
  const p = typeof user?.permissions === "string" ? user.permissions : "";
  return position >= 0 && position < RIGHTS && p[position] === "1";
}

// Users of type 100 or spies may change the room information.
export function isPrivileged(user) {
  return user?.type === 100 || user?.is_spy === true;
}

// One page of a list: {currentPage, allPages, itemsCount, data}.
export function pageOf(list, page, size = 10) {
  const all = Math.max(1, Math.ceil(list.length / size));
  const current = Math.min(Math.max(1, Number.parseInt(page, 10) || 1), all);
  return { currentPage: current, allPages: all, itemsCount: list.length, data: list.slice((current - 1) * size, current * size) };
}

export function refusal(ctx, status, msgAr, msgEn) {
  return ctx.reply(status, { ok: false, msg_ar: msgAr, msg_en: msgEn });
}

const clone = (v) => JSON.parse(JSON.stringify(v));

function seedRoom(ctx, roomId, seed = {}) {
  const roomFixture = ctx.fixture("room");
  const details = { ...ctx.fixture("chat_room_details").data, ...(seed.details ?? {}) };
  const accounts = seed.accounts ?? (roomFixture.users ?? [])
    .filter((u) => typeof u.token === "string")
    .map((u) => ({ _id: u._id, username: u.username, type: u.type, strong: u.strong, permissions: u.permissions,
      token: u.token, is_locked: false, is_spy: u.is_spy === true }));
  return {
    roomId,
    details,
    accounts: clone(accounts),
    bans: clone(seed.bans ?? []),
    bannedCountries: clone(seed.bannedCountries ?? []),
    filters: clone(seed.filters ?? []),
    files: clone(seed.files ?? []),
    pagePassword: seed.pagePassword ?? "",
    adminLogs: clone(seed.adminLogs ?? []),
    entryLogs: clone(seed.entryLogs ?? []),
    countries: clone(seed.countries ?? [
      { code: "eg", nameAr: "مصر", isGloballyBanned: false },
      { code: "jo", nameAr: "الأردن", isGloballyBanned: false },
      { code: "sa", nameAr: "السعودية", isGloballyBanned: false },
      { code: "il", nameAr: "محظورة", isGloballyBanned: true },
    ]),
    seq: 0,
  };
}

// The administration state of a room, made from the fixtures on first use.
export function roomAdminState(ctx, roomId) {
  const rooms = ctx.state.roomAdmin.rooms;
  if (!rooms.has(roomId)) rooms.set(roomId, seedRoom(ctx, roomId));
  return rooms.get(roomId);
}

export function hasRoomAdminState(ctx, roomId) {
  return ctx.state.roomAdmin.rooms.has(roomId);
}

// The acting user: the room account or the entered member whose "token" the request carries.
export function actingUser(ctx, room, req) {
  const token = req.headers.token;
  if (typeof token !== "string" || token === "") return null;
  const account = room.accounts.find((a) => a.token === token);
  if (account) return account;
  const entered = ctx.state.room ? [...ctx.state.room.entries.values()].map((e) => e.user).filter(Boolean) : [];
  return entered.find((u) => u.token === token) ?? null;
}

// A new id for a row of the room's lists.
export function nextId(room, prefix) {
  room.seq += 1;
  return `${prefix}-${room.seq}`;
}

// An admin-log row as the log page reads it.
export function logAction(room, actor, action, affected) {
  room.adminLogs.unshift({
    _id: nextId(room, "alog"), name: actor?.username ?? "", user_color: actor?.user_color ?? "0|0|0",
    action_ar: action, ...(affected ? { affected } : {}), creationDate: new Date().toISOString(),
  });
}

async function readMultipart(req) {
  const form = await new Request("http://admin.invalid/", {
    method: "POST",
    headers: { "content-type": String(req.headers["content-type"]) },
    body: req.rawBody,
  }).formData();
  const fields = {};
  const fieldOrder = [];
  const files = [];
  for (const [name, value] of form.entries()) {
    fieldOrder.push(name);
    if (typeof value === "string") fields[name] = value;
    else files.push({ field: name, name: value.name, type: value.type, size: (await value.arrayBuffer()).byteLength });
  }
  return { fields, fieldOrder, files };
}

const RECORDED_HEADERS = ["token", "content-type", "file-management-password"];

// A transport failure: the connection goes without any answer.
export function dropConnection(ctx, req) {
  req.req.socket.destroy();
  return ctx.HANDLED;
}

// A slow answer: the status and headers at once, then the body one byte at a time, each after
// script.trickleMs, while the connection stays.
function trickle(ctx, req, script) {
  const res = req.res;
  const body = Buffer.from(JSON.stringify(script.body ?? { ok: true, data: {} }));
  res.writeHead(script.status ?? 200, { "Content-Type": "application/json", "Content-Length": body.length });
  res.flushHeaders();
  let sent = 0;
  const timer = setInterval(() => {
    if (res.destroyed) return clearInterval(timer);
    res.write(body.subarray(sent, sent + 1));
    if (++sent >= body.length) {
      clearInterval(timer);
      res.end();
    }
  }, script.trickleMs);
  res.on("close", () => clearInterval(timer));
  return ctx.HANDLED;
}

// Registers an administration route: records what arrived, answers as the test scripted, checks
// the token and the right (opts.right: a position, or fn(actor, req, room) giving null or
// [status, msg_ar, msg_en]), then answers handler(req, room, actor, entry). opts.fallback: a route
// of another module with the same path, used while the room has no administration state.
export function adminRoute(ctx, name, method, pattern, handler, opts = {}) {
  const state = ctx.state.roomAdmin;
  state.names.add(name);
  const previous = opts.fallback
    ? ctx.routers.rest.routes.find((r) => r.method === method && r.pattern === pattern)
    : undefined;
  const run = async (req) => {
    const roomId = req.params.roomId;
    if (previous && !hasRoomAdminState(ctx, roomId)) return previous.handler(req);
    const room = roomAdminState(ctx, roomId);
    const entry = {
      seq: ++state.seq, operation: name, method: req.method, rawPath: req.req.url, params: req.params,
      query: Object.fromEntries(req.query.entries()),
      headers: Object.fromEntries(RECORDED_HEADERS.filter((h) => h in req.headers).map((h) => [h, req.headers[h]])),
      body: req.body ?? null, fields: null, fieldOrder: null, files: [],
    };
    if (String(req.headers["content-type"] ?? "").startsWith("multipart/form-data")) {
      Object.assign(entry, await readMultipart(req));
    }
    state.received.push(entry);

    const script = await followScript(state, name);
    if (script?.drop) return dropConnection(ctx, req);
    if (script?.trickleMs > 0) return trickle(ctx, req, script);
    if (script && (script.status !== undefined || script.body !== undefined)) {
      return ctx.reply(script.status ?? 200, script.body ?? {});
    }

    const actor = actingUser(ctx, room, req);
    if (!opts.public && !actor) return refusal(ctx, 401, "غير مسموح", "Not allowed");
    if (opts.right !== undefined) {
      const refused = typeof opts.right === "function"
        ? opts.right(actor, req, room)
        : (can(actor, opts.right) ? null : [403, "ليس لديك صلاحية", "You do not have permission"]);
      if (refused) return refusal(ctx, ...refused);
    }
    return handler(req, room, actor, entry);
  };
  if (opts.fallback) {
    // Ahead of the other module's route with the same path.
    ctx.routers.rest.routes.unshift({ method, segments: pattern.split("/").filter(Boolean), handler: run, pattern });
  } else {
    ctx.route(method, pattern, run);
  }
}

// Waits as the operation's script says (until released when it holds, then its delay) and gives
// the script, or undefined when the operation has none.
export async function followScript(state, name) {
  const script = state.scripts.get(name);
  if (script && script.times !== undefined && --script.times <= 0) state.scripts.delete(name);
  if (script?.hold) await new Promise((resolve) => state.held.push({ operation: name, resolve }));
  if (script?.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, script.delayMs));
  return script;
}

function release(state, operation) {
  const now = state.held.filter((h) => operation === undefined || h.operation === operation);
  state.held = state.held.filter((h) => !now.includes(h));
  for (const h of now) h.resolve();
  return now.length;
}

// The main settings fields that change the room record, by field name.
function applyUpdate(room, fields) {
  const d = room.details;
  const inside = (d.inside_style = { ...(d.inside_style ?? {}) });
  const welcome = (d.welcome = { ...(d.welcome ?? {}) });
  const set = (obj, key, value) => { if (value !== undefined) obj[key] = value; };
  set(inside, "background_1", fields.background_1);
  set(inside, "background_2", fields.background_2);
  set(inside, "border_1", fields.border_1);
  set(inside, "font_color", fields.font_color);
  if (fields.theme_id !== undefined) inside.theme_id = Number(fields.theme_id);
  set(welcome, "text", fields.welcome_text);
  set(welcome, "color", fields.welcome_color);
  set(welcome, "direction", fields.welcome_direction);
  for (const key of ["name", "title", "description", "lock_msg"]) set(d, key, fields[key]);
  for (const key of ["capacity", "lock_status", "allow_send_imgs", "allow_full_bg", "allow_master_file",
    "private_status"]) {
    if (fields[key] !== undefined) d[key] = Number(fields[key]);
  }
  // "mic" and "camera" arrive as "{key: value, ...}" texts.
  for (const key of ["mic", "camera"]) {
    if (fields[key] === undefined) continue;
    try {
      d[key] = JSON.parse(fields[key].replace(/([{,]\s*)([A-Za-z_]\w*)\s*:/g, '$1"$2":'));
    } catch {
      d[key] = fields[key];
    }
  }
}

// After the settings change, every member in the room gets the room record with its new look
// ("room-update"); gives the ids of the sockets it went to.
function pushRoomUpdate(ctx, room) {
  const live = ctx.state.room;
  if (!live) return [];
  const sent = [];
  for (const e of live.entries.values()) {
    const record = e.isMeeting ? live.fixture.meeting : live.fixture.room;
    if (!record || record._id !== room.roomId || !e.socket.connected || e.status !== "started") continue;
    const d = room.details;
    e.socket.emit("room-update", {
      ...record, inside_style: d.inside_style, welcome: d.welcome, name: d.name ?? record.name, _id: record._id,
    });
    sent.push(e.socket.id);
  }
  return sent;
}

// The room's word filters applied to a message text: each old word becomes its new word.
function filterText(ctx, roomId, text) {
  if (typeof text !== "string" || !hasRoomAdminState(ctx, roomId)) return text;
  let out = text;
  for (const f of roomAdminState(ctx, roomId).filters) {
    if (typeof f.old_word === "string" && f.old_word !== "") out = out.split(f.old_word).join(String(f.new_word ?? ""));
  }
  return out;
}

export function install(ctx) {
  const { HttpError } = ctx;
  const state = (ctx.state.roomAdmin = {
    rooms: new Map(), received: [], scripts: new Map(), names: new Set(), seq: 0, held: [],
  });
  // The chat layer passes every public message of a room through this before it stores it.
  state.filterText = (roomId, text) => filterText(ctx, roomId, text);
  ctx.onReset(() => {
    state.rooms.clear();
    state.received = [];
    state.scripts.clear();
    release(state);
  });

  adminRoute(ctx, "info", "GET", "/room_admin/:roomId/info", (req, room) => ({ ok: true, data: room.details }),
    { fallback: true });

  adminRoute(ctx, "update", "POST", "/room_admin/:roomId/update", (req, room, actor, entry) => {
    const multipart = entry.fields !== null;
    const fields = multipart ? entry.fields : (req.body ?? {});
    const infoOnly = !multipart && Object.keys(fields).every((k) => k === "description" || k === "allow_master_file");
    // The information fields belong to privileged viewers; the settings to holders of the settings right.
    if (infoOnly ? !isPrivileged(actor) && !can(actor, RIGHT.roomSettings) : !can(actor, RIGHT.roomSettings)) {
      return refusal(ctx, 403, "ليس لديك صلاحية تعديل إعدادات الغرفة", "You may not change the room settings");
    }
    if (multipart) {
      applyUpdate(room, fields);
      const img = entry.files.find((f) => f.field === "welcome_img");
      if (img) room.details.welcome.img = `uploads/welcome/${img.name}`;
      if (fields.delete_welcome_img === "yes") room.details.welcome.img = "";
    } else {
      if (fields.description !== undefined) room.details.description = String(fields.description);
      if (fields.allow_master_file !== undefined) room.details.allow_master_file = Number(fields.allow_master_file);
    }
    logAction(room, actor, multipart ? "تعديل اعدادات الغرفة" : "تعديل معلومات الغرفة");
    if (multipart) entry.pushedTo = pushRoomUpdate(ctx, room);
    return { ok: true, msg_ar: "تم التحديث", msg_en: "Updated" };
  }, { fallback: true });

  adminRoute(ctx, "update-icon", "POST", "/room_admin/:roomId/update-icon", (req, room, actor, entry) => {
    const img = entry.files.find((f) => f.field === "img");
    if (!img) return refusal(ctx, 400, "لا توجد صورة", "No picture");
    room.details.icon = `uploads/rooms/${img.name}`;
    return { ok: true, data: room.details.icon };
  }, { right: (actor) => (isPrivileged(actor) || can(actor, RIGHT.roomSettings) ? null : [403, "ليس لديك صلاحية", "You do not have permission"]) });

  adminRoute(ctx, "delete-icon", "DELETE", "/room_admin/:roomId/update-icon", (req, room) => {
    room.details.icon = "";
    return { ok: true };
  }, { right: (actor) => (isPrivileged(actor) || can(actor, RIGHT.roomSettings) ? null : [403, "ليس لديك صلاحية", "You do not have permission"]) });

  // The country list belongs to no room and carries no header.
  ctx.route("GET", "/admin/settings/countries", () => {
    const script = state.scripts.get("countries");
    if (script?.status !== undefined) return ctx.reply(script.status, script.body ?? {});
    state.received.push({ seq: ++state.seq, operation: "countries", method: "GET", headers: {} });
    return { countries: seedRoom(ctx, "").countries };
  });
  state.names.add("countries");

  ctx.route("POST", "/__test/room_admin/rooms", (req) => {
    const b = req.body ?? {};
    if (typeof b.roomId !== "string" || b.roomId === "") throw new HttpError(400, `"roomId" must be a text`);
    state.rooms.set(b.roomId, seedRoom(ctx, b.roomId, b));
    return { ok: true };
  });
  ctx.route("GET", "/__test/room_admin/rooms/:roomId", (req) => {
    if (!hasRoomAdminState(ctx, req.params.roomId)) throw new HttpError(404, "no such room");
    return roomAdminState(ctx, req.params.roomId);
  });
  ctx.route("GET", "/__test/room_admin/received", (req) => {
    const op = req.query.get("operation");
    return { received: op ? state.received.filter((e) => e.operation === op) : state.received };
  });
  ctx.route("DELETE", "/__test/room_admin/received", () => {
    state.received = [];
    return { ok: true };
  });
  ctx.route("POST", "/__test/room_admin/answer", (req) => {
    const b = req.body ?? {};
    if (!state.names.has(b.operation)) throw new HttpError(400, `unknown operation ${b.operation}; one of ${[...state.names].join(", ")}`);
    if (b.status !== undefined && !Number.isInteger(b.status)) throw new HttpError(400, `"status" must be an integer`);
    state.scripts.set(b.operation, {
      status: b.status, body: b.body, delayMs: Number.isInteger(b.delayMs) ? b.delayMs : 0, hold: b.hold === true,
      drop: b.drop === true, trickleMs: Number.isInteger(b.trickleMs) ? b.trickleMs : 0,
      times: Number.isInteger(b.times) && b.times > 0 ? b.times : undefined,
    });
    return { ok: true };
  });
  ctx.route("POST", "/__test/room_admin/release", (req) => {
    const op = req.body?.operation;
    return { released: release(state, typeof op === "string" ? op : undefined) };
  });
  ctx.route("DELETE", "/__test/room_admin/answer", () => {
    state.scripts.clear();
    return { ok: true };
  });
}
