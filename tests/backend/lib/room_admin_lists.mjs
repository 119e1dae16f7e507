// The room administration's lists on the shared administration state (room_admin.mjs): accounts,
// bans and country bans, the admin log, the entry log, word filters and member files. Each route
// refuses what the acting user's rights do not allow, with the service's envelope; stored account
// passwords are never sent back.
//
// Control: POST /__test/room_admin/sample-lists {roomId}: fills that room's lists from
// fixtures/room_admin_lists.json (accounts with passwords, bans, filters, files, logs). The room
// commands "unban", "ban-ip", "ban-entry" and "ban-ip-entry" are checked and applied here for a
// room that has administration state, then answered by the chat layer's command route as before.

import {
  actingUser, adminRoute, can, dropConnection, followScript, hasRoomAdminState, isPrivileged, logAction, nextId, pageOf, RIGHT,
  roomAdminState,
} from "./room_admin.mjs";

const TOP_ROLES = [100, 200, 300];
const COMMANDS = new Set(["unban", "ban-ip", "ban-entry", "ban-ip-entry"]);
const NO_RIGHT = [403, "ليس لديك صلاحية", "You do not have permission"];

const strongOf = (u) => Number(u?.strong ?? 0) || 0;
const isMaster = (t) => t === 1 || t === 5;
// b outranks a: more strength, or equal strength with b a master holding account management that a lacks.
const isStronger = (a, b) =>
  strongOf(b) > strongOf(a) ||
  (strongOf(b) === strongOf(a) && isMaster(Number(b?.type)) && can(b, RIGHT.manageAccounts) && !can(a, RIGHT.manageAccounts));
// The right that manages an account of that role.
const manageRight = (type) => (isMaster(type) ? 14 : type === 10 ? 13 : type === 20 ? 11 : 12);
const STRONG_OF_ROLE = { 1: 800, 5: 800, 10: 600, 15: 500, 20: 100 };
const clone = (v) => JSON.parse(JSON.stringify(v));
// An account as the list shows it: no password, no token.
const listed = ({ password, token, ...rest }) => rest;
const reply = (status, msgAr, msgEn, extra = {}) => ({ status, body: { ok: false, msg_ar: msgAr, msg_en: msgEn, ...extra } });
const right = (position) => (actor) => (can(actor, position) ? null : NO_RIGHT);
const typeOnly100 = (actor) => (Number(actor?.type) === 100 ? null : NO_RIGHT);

function page(list, req) {
  return { ok: true, data: pageOf(list, req.query.get("page") ?? "1") };
}

export function install(ctx) {
  const { HttpError } = ctx;
  // Handlers answer a body (200) or {status, body}.
  const route = (name, method, pattern, handler, opts) =>
    adminRoute(ctx, name, method, pattern, (req, room, actor, entry) => {
      const out = handler(req, room, actor, entry);
      return out && typeof out.status === "number" && "body" in out ? ctx.reply(out.status, out.body) : out;
    }, opts);

  // Accounts.
  const managesAny = (actor) =>
    [11, 12, 13, 14].some((p) => can(actor, p)) || TOP_ROLES.includes(Number(actor?.type)) ? null : NO_RIGHT;
  route("accounts-list", "GET", "/room_admin/:roomId/users", (req, room) =>
    ({ ok: true, data: { data: room.accounts.map(listed) } }), { right: managesAny });

  // Null when the body may be stored, else the 400 refusal the account calls show.
  function badAccount(body, room, actor, target) {
    const type = Number(body?.type);
    if (typeof body?.username !== "string" || body.username.trim() === "" || !STRONG_OF_ROLE[type]) {
      return reply(400, "بيانات الحساب غير صالحة", "Invalid account data");
    }
    if (typeof body.permissions !== "string" || !/^[01]{17}$/.test(body.permissions)) {
      return reply(400, "صلاحيات غير صالحة", "Invalid permissions");
    }
    if (!can(actor, manageRight(type))) return reply(400, "لا تملك صلاحية هذه الرتبة", "You cannot manage this role");
    if (room.accounts.some((a) => a.username === body.username && a !== target)) {
      return reply(400, "اسم المستخدم موجود", "Username already exists");
    }
    return null;
  }
  const mayChange = (target, actor) =>
    !TOP_ROLES.includes(Number(target.type)) && can(actor, manageRight(Number(target.type))) && isStronger(target, actor);

  route("accounts-add", "POST", "/room_admin/:roomId/users", (req, room, actor) => {
    const body = req.body ?? {};
    const bad = badAccount(body, room, actor, null);
    if (bad) return bad;
    if (typeof body.password !== "string" || body.password === "") return reply(400, "كلمة المرور مطلوبة", "Password is required");
    const type = Number(body.type);
    const account = {
      _id: nextId(room, "acc"), username: body.username, password: body.password, type, strong: STRONG_OF_ROLE[type],
      permissions: body.permissions, is_locked: body.is_locked === true, user_color: "0|0|0",
    };
    room.accounts.push(account);
    logAction(room, actor, "اضافة حساب", account.username);
    return { ok: true, data: listed(account) };
  });

  route("accounts-edit", "PUT", "/room_admin/:roomId/users", (req, room, actor) => {
    const body = req.body ?? {};
    const target = room.accounts.find((a) => a._id === body._id);
    if (!target) return reply(400, "الحساب غير موجود", "Account not found");
    if (!mayChange(target, actor)) return reply(400, "ليس لديك صلاحية التعديل على هذا الحساب", "You cannot change this account");
    const bad = badAccount(body, room, actor, target);
    if (bad) return bad;
    target.username = body.username;
    // An empty password leaves the stored one as it is.
    if (typeof body.password === "string" && body.password !== "") target.password = body.password;
    target.type = Number(body.type);
    target.permissions = body.permissions;
    if (typeof body.is_locked === "boolean") target.is_locked = body.is_locked;
    logAction(room, actor, "تعديل حساب", target.username);
    return { ok: true, data: listed(target) };
  });

  route("accounts-delete", "DELETE", "/room_admin/:roomId/users", (req, room, actor) => {
    const target = room.accounts.find((a) => a._id === req.body?.user_id);
    if (!target) return reply(403, "الحساب غير موجود", "Account not found");
    if (!mayChange(target, actor)) return reply(403, "ليس لديك صلاحية حذف هذا الحساب", "You cannot delete this account");
    room.accounts = room.accounts.filter((a) => a !== target);
    logAction(room, actor, "حذف حساب", target.username);
    return { ok: true };
  });

  // Bans and country bans.
  route("bans-list", "GET", "/room_admin/:roomId/banned", (req, room) => page(room.bans, req), { right: right(RIGHT.banDevice) });

  route("country-ban", "POST", "/room_admin/:roomId/country-ban", (req, room, actor) => {
    if (!can(actor, RIGHT.banDevice)) return reply(403, ...NO_RIGHT.slice(1), { success: false });
    const codes = req.body?.countryCodes;
    if (!Array.isArray(codes) || codes.some((c) => typeof c !== "string")) {
      return reply(400, "قائمة غير صالحة", "Invalid list", { success: false });
    }
    room.bannedCountries = [...codes];
    room.details.bannedCountries = [...codes];
    logAction(room, actor, "حظر الدول", codes.join(","));
    return { success: true };
  });

  // Admin log and entry log.
  route("admin-logs", "GET", "/room_admin/:roomId/admin-logs", (req, room) => page(room.adminLogs, req), { right: right(RIGHT.adminLog) });
  route("admin-logs-delete", "DELETE", "/room_admin/:roomId/admin-logs", (req, room) => {
    room.adminLogs = [];
    return { ok: true, data: {} };
  }, { right: typeOnly100 });
  route("entry-logs", "GET", "/room_admin/:roomId/entry-logs", (req, room) => page(room.entryLogs, req), { right: right(RIGHT.entryLog) });
  route("entry-logs-delete", "DELETE", "/room_admin/:roomId/entry-logs", (req, room) => {
    room.entryLogs = [];
    return { ok: true, data: {} };
  }, { right: typeOnly100 });

  // Word filters.
  const filter = right(RIGHT.wordFilter);
  const wordsOk = (b) => typeof b?.old_word === "string" && b.old_word !== "" && typeof b?.new_word === "string" && b.new_word !== "";
  route("filters-list", "GET", "/room_admin/:roomId/word-filters", (req, room) => page(room.filters, req), { right: filter });
  route("filters-add", "POST", "/room_admin/:roomId/word-filters", (req, room, actor) => {
    if (!wordsOk(req.body)) return reply(400, "الكلمتان مطلوبتان", "Both words are required");
    room.filters.push({ _id: nextId(room, "flt"), old_word: req.body.old_word, new_word: req.body.new_word });
    logAction(room, actor, "اضافة كلمة", req.body.old_word);
    return { ok: true };
  }, { right: filter });
  route("filters-edit", "PUT", "/room_admin/:roomId/word-filters", (req, room) => {
    const f = room.filters.find((x) => x._id === req.body?._id);
    if (!f || !wordsOk(req.body)) return reply(400, "الفلتر غير موجود", "Filter not found");
    f.old_word = req.body.old_word;
    f.new_word = req.body.new_word;
    return { ok: true };
  }, { right: filter });
  route("filters-delete", "DELETE", "/room_admin/:roomId/word-filters/:filterId", (req, room) => {
    const before = room.filters.length;
    room.filters = room.filters.filter((x) => x._id !== req.params.filterId);
    return room.filters.length === before ? reply(404, "الفلتر غير موجود", "Filter not found") : { ok: true };
  }, { right: filter });

  // Member files: privileged viewers skip the page password, others must send it.
  const filesGate = (actor, req, room) =>
    isPrivileged(actor) || (room.pagePassword !== "" && req.headers["file-management-password"] === room.pagePassword)
      ? null
      : [403, "رمز الصفحة غير صحيح", "Wrong page password"];
  route("files-list", "GET", "/room_admin/:roomId/members", (req, room) => ({ ok: true, data: { data: room.files } }), { right: filesGate });
  route("files-page-password", "PUT", "/room_admin/:roomId/members/page-password", (req, room) => {
    const pw = req.body?.password;
    if (typeof pw !== "string" || pw.trim() === "") return reply(400, "أدخل الرمز الجديد", "Enter the new password");
    room.pagePassword = pw;
    return { ok: true };
  }, { right: (actor) => (isPrivileged(actor) ? null : NO_RIGHT) });
  route("files-update", "PUT", "/room_admin/:roomId/members/:fileId", (req, room) => {
    const f = room.files.find((x) => x._id === req.params.fileId);
    if (!f) return reply(404, "الملف غير موجود", "File not found");
    const b = req.body ?? {};
    // The name is required; a body without a password keeps the stored one.
    if (typeof b.username !== "string" || b.username.trim() === "") return reply(400, "اسم الملف مطلوب", "File name is required");
    if (b.file_password !== undefined && (typeof b.file_password !== "string" || b.file_password.trim() === "")) {
      return reply(400, "رمز الدخول غير صالح", "Invalid password");
    }
    f.username = b.username;
    if (b.file_password !== undefined) Object.assign(f, { file_password: b.file_password, room_password: b.room_password ?? b.file_password });
    return { ok: true, data: f };
  }, { right: filesGate });

  // Room commands that change these lists: checked and applied here, then recorded and answered by
  // the chat layer's command route.
  const commandRoute = ctx.routers.rest.routes.find((r) => r.method === "POST" && r.pattern === "/room_cmd/:roomId/:type");
  if (commandRoute) {
    for (const type of COMMANDS) ctx.state.roomAdmin.names.add(type);
    const answer = commandRoute.handler;
    commandRoute.handler = async (req) => {
      const { roomId, type } = req.params;
      if (!COMMANDS.has(type) || !hasRoomAdminState(ctx, roomId)) return answer(req);
      const admin = ctx.state.roomAdmin;
      const entry = {
        seq: ++admin.seq, operation: type, method: req.method, rawPath: req.req.url, params: req.params,
        headers: { token: req.headers.token }, body: req.body ?? null,
      };
      admin.received.push(entry);
      const script = await followScript(admin, type);
      if (script?.drop) return dropConnection(ctx, req);
      if (script && (script.status !== undefined || script.body !== undefined)) return ctx.reply(script.status ?? 200, script.body ?? {});
      const room = roomAdminState(ctx, roomId);
      const refused = roomCommand(type, req.body ?? {}, room, actingUser(ctx, room, req));
      entry.refused = refused !== null;
      return refused ? ctx.reply(refused.status, refused.body) : answer(req);
    };
  }

  // Null when the command may go ahead (its change applied), else the refusal.
  function roomCommand(type, body, room, actor) {
    if (type === "unban") {
      const ban = room.bans.find((b) => b._id === body._id);
      if (!can(actor, RIGHT.liftBans) || (ban && !(Number(ban.banner_strong) <= strongOf(actor)))) {
        return reply(403, "ليس لديك صلاحية الغاء الحظر", "You cannot lift this ban");
      }
      if (ban) {
        room.bans = room.bans.filter((b) => b !== ban);
        logAction(room, actor, "الغاء حظر", ban.name);
      }
      return null;
    }
    if (type === "ban-ip") return can(actor, RIGHT.banDevice) ? null : reply(...NO_RIGHT);
    const entry = room.entryLogs.find((e) => e._id === body.entry_id);
    if (!entry) return reply(404, "السجل غير موجود", "Entry not found");
    if (!can(actor, RIGHT.liftBans) || !isStronger(entry, actor)) return reply(...NO_RIGHT);
    const hours = type === "ban-entry" && Number.isInteger(body.duration_hours) ? body.duration_hours : null;
    room.bans.unshift({
      _id: nextId(room, "ban"), name: entry.name, ip: entry.ip, country: entry.country, type: type === "ban-ip-entry" ? 3 : 1,
      ...(hours ? { until: new Date(Date.now() + hours * 3600e3).toISOString() } : {}),
      bannerRef: { name: actor.username ?? "", type: Number(actor.type ?? 0) }, banner_strong: strongOf(actor),
      creationDate: new Date().toISOString(),
    });
    logAction(room, actor, "حظر", entry.name);
    return null;
  }

  ctx.route("POST", "/__test/room_admin/sample-lists", (req) => {
    const roomId = req.body?.roomId;
    if (typeof roomId !== "string" || roomId === "") throw new HttpError(400, `"roomId" must be a text`);
    const room = roomAdminState(ctx, roomId);
    const sample = ctx.fixture("room_admin_lists");
    for (const key of ["bans", "filters", "files", "adminLogs", "entryLogs", "bannedCountries"]) room[key] = clone(sample[key]);
    room.pagePassword = sample.pagePassword;
    room.details.bannedCountries = clone(sample.bannedCountries);
    // The fixture's accounts replace those of the same token or id and join the others.
    for (const account of sample.accounts) {
      const i = room.accounts.findIndex((a) => a._id === account._id || (account.token && a.token === account.token));
      if (i >= 0) room.accounts[i] = { ...room.accounts[i], ...clone(account) };
      else room.accounts.push(clone(account));
    }
    return { ok: true };
  });
}
