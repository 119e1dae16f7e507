// The room code change of the lobby: PUT /room/change-room-password with a JSON body
// {room_id, code, old_password, new_password}. A seeded room takes the new password when the code
// and the old password match; other answers carry "msg_ar"/"msg_en" as the service's do. Tests
// seed rooms, script one answer and read what arrived through /__test/room_code/.

const DEFAULT_ROOMS = [{ room_id: "room-code-1", code: "4821", password: "old-pass" }];
const FIELDS = ["room_id", "code", "old_password", "new_password"];

function refusal(ctx, status, msgAr, msgEn) {
  return ctx.reply(status, { ok: false, msg_ar: msgAr, msg_en: msgEn });
}

export function install(ctx) {
  const fresh = () => ({ rooms: structuredClone(DEFAULT_ROOMS), requests: [], scripted: [] });
  ctx.state.roomCode = fresh();
  ctx.onReset(() => {
    ctx.state.roomCode = fresh();
  });
  const state = () => ctx.state.roomCode;

  ctx.route("PUT", "/room/change-room-password", (req) => {
    const s = state();
    s.requests.push({
      time: Date.now(),
      headers: { ...req.headers },
      rawBody: req.rawBody.toString("utf8"),
      body: req.body ?? null,
    });
    const scripted = s.scripted.shift();
    if (scripted) return ctx.reply(scripted.status ?? 200, scripted.body ?? "", scripted.headers ?? {});

    const body = req.body;
    if (!String(req.headers["content-type"] ?? "").includes("application/json") || !body || typeof body !== "object") {
      return refusal(ctx, 400, "طلب غير صالح", "Invalid request");
    }
    if (!FIELDS.every((f) => typeof body[f] === "string" && body[f].length > 0)) {
      return refusal(ctx, 400, "يجب ملئ كل الخانات", "All fields are required");
    }
    const room = s.rooms.find((r) => r.room_id === body.room_id);
    if (!room) return refusal(ctx, 404, "الغرفة غير موجودة", "Room not found");
    if (room.code !== body.code || room.password !== body.old_password) {
      return refusal(ctx, 403, "كود الغرفة أو كلمة السر القديمة غير صحيحة", "Wrong room code or old password");
    }
    room.password = body.new_password;
    return { ok: true, msg: "room password changed" };
  });

  // {rooms, requests}: the rooms with their current passwords and every request that arrived.
  ctx.route("GET", "/__test/room_code", () => ({ rooms: state().rooms, requests: state().requests }));
  // Adds or replaces a room {room_id, code, password}.
  ctx.route("POST", "/__test/room_code/rooms", (req) => {
    const room = req.body ?? {};
    const s = state();
    s.rooms = s.rooms.filter((r) => r.room_id !== room.room_id);
    s.rooms.push({ room_id: String(room.room_id), code: String(room.code), password: String(room.password) });
    return { ok: true };
  });
  // The next request gets this answer instead: {status, body (JSON value or text), headers}.
  ctx.route("POST", "/__test/room_code/reply", (req) => {
    state().scripted.push(req.body ?? {});
    return { ok: true };
  });
}
