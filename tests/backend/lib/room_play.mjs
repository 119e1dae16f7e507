// Room behaviour for the room controller's tests, on top of lib/room.mjs: room notices under the
// room's id (supervisor commands, text stops and clears, public notices), presence ("new-user",
// "dis-user", "info-change"), the speaker list and the microphone queue, each sent to the room
// sockets that entered. Notices come from fixtures/room_play_notices.json, members from
// fixtures/room_play_users.json; "$target" in a notice is replaced by the target member's id.

export function install(ctx) {
  const { HttpError } = ctx;
  const state = (ctx.state.roomPlay = {
    notices: ctx.fixture("room_play_notices"),
    users: ctx.fixture("room_play_users"),
  });
  ctx.onReset(() => {
    state.notices = ctx.fixture("room_play_notices");
    state.users = ctx.fixture("room_play_users");
  });

  const roomFixture = () => ctx.state.room.fixture;

  // The public-room entries that got "started" and are still connected; "socket" picks one.
  function entries(body) {
    const list = [...ctx.state.room.entries.values()].filter(
      (e) => e.socket.connected && e.status === "started" && !e.isMeeting,
    );
    if (body?.socket === undefined) return list;
    const found = list.filter((e) => e.socket.id === body.socket);
    if (found.length === 0) throw new HttpError(404, `no started room socket ${body.socket}`);
    return found;
  }

  function replaceTarget(value, id) {
    if (value === "$target") return id;
    if (Array.isArray(value)) return value.map((v) => replaceTarget(v, id));
    if (value && typeof value === "object") {
      return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, replaceTarget(v, id)]));
    }
    return value;
  }

  function member(body) {
    if (body.user && typeof body.user === "object") return body.user;
    const named = state.users[body.user];
    if (!named) throw new HttpError(400, `unknown member "${body.user}"`);
    return named;
  }

  // {name, target?, socket?, data?}: the named notice; target "self" (default) is each receiving
  // member's own id, any other text is used as it is; data entries override the notice's data.
  ctx.route("POST", "/__test/room/play/notice", (req) => {
    const body = req.body ?? {};
    const template = state.notices[body.name];
    if (!template) throw new HttpError(400, `unknown notice "${body.name}"`);
    const list = entries(body);
    for (const e of list) {
      const target = body.target === undefined || body.target === "self" ? e.user._id : body.target;
      const notice = replaceTarget(structuredClone(template), target);
      if (body.data && typeof body.data === "object") notice.data = { ...notice.data, ...body.data };
      e.socket.emit(roomFixture().room._id, notice);
    }
    return { sent: list.length };
  });

  // {type: "new-user" | "dis-user" | "info-change", user: member name or record, socket?}
  ctx.route("POST", "/__test/room/play/presence", (req) => {
    const body = req.body ?? {};
    if (!["new-user", "dis-user", "info-change"].includes(body.type)) {
      throw new HttpError(400, `"type" must be new-user, dis-user or info-change`);
    }
    const data = member(body);
    const list = entries(body);
    for (const e of list) e.socket.emit(roomFixture().room._id, { type: body.type, data });
    return { sent: list.length };
  });

  // {speakers: [ids], socket?}: "update-speakers" with the list.
  ctx.route("POST", "/__test/room/play/speakers", (req) => {
    const body = req.body ?? {};
    if (!Array.isArray(body.speakers)) throw new HttpError(400, `"speakers" must be a list`);
    const list = entries(body);
    for (const e of list) e.socket.emit("update-speakers", body.speakers);
    return { sent: list.length };
  });

  // {queue: [ids], socket?}: "mic-queue-update" with the list.
  ctx.route("POST", "/__test/room/play/mic-queue", (req) => {
    const body = req.body ?? {};
    if (!Array.isArray(body.queue)) throw new HttpError(400, `"queue" must be a list`);
    const list = entries(body);
    for (const e of list) e.socket.emit("mic-queue-update", body.queue);
    return { sent: list.length };
  });

  // {fields}: changes what the next "started" answers carry: any of "speakers", "micQueue",
  // "mutedSpeakers", "mutedList", "link", "musicLink", "cameraUsers", "profile_entry_effect",
  // "member", and "startedExtra" (more top-level keys). Forgotten on reset.
  ctx.route("POST", "/__test/room/play/started", (req) => {
    const body = req.body ?? {};
    const allowed = ["speakers", "micQueue", "mutedSpeakers", "mutedList", "link", "musicLink", "cameraUsers",
      "profile_entry_effect", "member", "startedExtra"];
    for (const key of Object.keys(body)) {
      if (!allowed.includes(key)) throw new HttpError(400, `unknown "started" field "${key}"`);
    }
    Object.assign(roomFixture(), body);
    return { ok: true };
  });

  // {events: [{event, payload}], socket?}: several server events back to back, in one go, so that
  // a client receives them before it runs anything in between.
  ctx.route("POST", "/__test/room/play/burst", (req) => {
    const body = req.body ?? {};
    if (!Array.isArray(body.events)) throw new HttpError(400, `"events" must be a list`);
    const list = entries(body);
    for (const e of list) {
      for (const item of body.events) {
        if (item.payload === undefined) e.socket.emit(item.event);
        else e.socket.emit(item.event, item.payload);
      }
    }
    return { sent: list.length };
  });
}
