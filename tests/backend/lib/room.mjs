// The chat room on "/socket.io": reads a client's entry query and answers it the way the chat
// server does ("room-wait", "rejected" or "started"), acknowledges the explicit leave, answers
// "update-room", and lets tests push room notices and public messages. Seeded from
// fixtures/room.json; only connections whose query carries "roomId" take part.

const PATH = "/socket.io";

// The keys of a room entry, in the order the client sends them; a meeting entry adds the rest.
export const ENTRY_KEYS = [
  "name", "icon", "time", "img", "roomName", "roomId", "status", "device", "key",
  "rp", "fp", "ps", "mp", "inv", "version", "os",
];
export const MEETING_KEYS = ["url", "soundUrl", "registeredUserId", "member_id"];

function defaults(fixture) {
  return {
    password: fixture.password ?? "",
    meetingPassword: fixture.meetingPassword ?? "",
    locked: Number(fixture.room.lock_status ?? 0) !== 0,
    leaveAck: true,
    messageAsText: false,
    // A visitor whose connection dropped comes back as the same user (found by the entry's
    // "key" and room), keeping his places in the room's lists, as the service does.
    returningKeepsId: false,
  };
}

export function install(ctx) {
  const { HttpError } = ctx;
  const io = ctx.ioFor(PATH);
  const state = (ctx.state.room = {
    fixture: ctx.fixture("room"),
    config: null,
    entries: new Map(), // socket id -> {socket, query, status, isMeeting, user}
  });
  state.config = defaults(state.fixture);
  ctx.onReset(() => {
    state.fixture = ctx.fixture("room");
    state.config = defaults(state.fixture);
    state.entries.clear();
  });

  const fixture = () => state.fixture;
  const roomOf = (entry) => (entry.isMeeting ? fixture().meeting : fixture().room);

  function rejectionMessage(message) {
    return state.config.messageAsText ? JSON.stringify(message) : message;
  }

  function reject(entry, message) {
    entry.status = "rejected";
    entry.socket.emit("rejected", { message: rejectionMessage(message) });
  }

  // The service keeps the picture of the enter icon whose key the entry names.
  function enterIconPath(key) {
    const icon = (ctx.fixture("app_info_enter_icons").data ?? []).find((i) => i.key === key);
    return icon?.path;
  }

  // The user of an earlier, dropped connection of the same visitor to the same room.
  function returningId(entry) {
    if (!state.config.returningKeepsId || !entry.query.key) return null;
    const earlier = [...state.entries.values()].find((e) => e !== entry && e.status === "gone" && e.user &&
      e.query.key === entry.query.key && e.query.roomId === entry.query.roomId);
    return earlier?.user._id ?? null;
  }

  function ownUser(entry) {
    const q = entry.query;
    const registered = q.registeredUserId && q.registeredUserId !== "null" ? q.registeredUserId : null;
    return {
      ...fixture().self,
      _id: registered ?? returningId(entry) ?? `u-${entry.socket.id}`,
      username: q.name ?? "",
      img: enterIconPath(q.img) ?? q.icon ?? "",
      os: q.os ?? "",
      status: Number(q.status ?? 0) || 0,
      token: `tok-${entry.socket.id}`,
      socketId: entry.socket.id,
      roomRef: roomOf(entry)._id,
      member: null,
    };
  }

  function start(entry) {
    const f = fixture();
    const user = ownUser(entry);
    entry.status = "started";
    entry.user = user;
    entry.socket.join(roomOf(entry)._id);
    entry.socket.emit("started", {
      ok: true,
      user,
      member: f.member ?? null,
      room: roomOf(entry),
      users: [...f.users, user],
      waiting_users: [],
      private_chats: [],
      micQueue: f.micQueue ?? [],
      speakers: f.speakers ?? [],
      "muted-list": f.mutedList ?? [],
      mutedSpeakers: f.mutedSpeakers ?? [],
      link: f.link ?? {},
      musicLink: f.musicLink ?? {},
      profile_entry_effect: f.profile_entry_effect ?? {},
      ludo: false,
      billiards: ctx.state.billiards?.running?.(entry.isMeeting ? "meeting" : "room") ?? false,
      cameraUsers: f.cameraUsers ?? [],
      // A meeting's own members, lists and shared media (lib/meetings.mjs).
      ...(entry.isMeeting ? ctx.state.meetings?.startedFields?.(entry, user) ?? {} : {}),
      ...(f.startedExtra ?? {}), // further top-level keys a test adds (lib/room_play.mjs)
    });
    if (entry.isMeeting) ctx.state.meetings?.started?.(entry);
  }

  // Every room the lobby lists is a door into the one fixture room, so that a person trying the
  // client can enter whichever room they pick.
  function isLobbyRoom(roomId) {
    const groups = ctx.fixture("lobby_rooms").data ?? [];
    return groups.some((g) => (g.rooms ?? []).some((r) => r._id === roomId && !r.isMeeting));
  }

  function admit(entry) {
    const f = fixture();
    const q = entry.query;
    const known = q.roomId === f.room._id || q.roomId === f.meeting._id || (!entry.isMeeting && isLobbyRoom(q.roomId));
    if (!known) return reject(entry, f.messages.noRoom);
    // lib/meetings.mjs decides a meeting entry: password or invitation, lock, ban.
    const meetings = ctx.state.meetings;
    if (entry.isMeeting && meetings?.admit) {
      return meetings.admit(entry, { start: () => start(entry), reject: (m) => reject(entry, m), ownUser: () => ownUser(entry) });
    }
    const wanted = entry.isMeeting ? state.config.meetingPassword : state.config.password;
    const given = entry.isMeeting ? q.mp : q.rp;
    if (wanted && given !== wanted) return reject(entry, f.messages.wrongPassword);
    if (state.config.locked && !entry.isMeeting) {
      entry.status = "waiting";
      entry.socket.emit("room-wait", { room: roomOf(entry) });
      return;
    }
    start(entry);
  }

  io.on("connection", (socket) => {
    const query = socket.handshake.query ?? {};
    if (query.roomId === undefined) return;
    const entry = {
      socket,
      query,
      isMeeting: query.roomId === fixture().meeting._id,
      status: "new",
      user: null,
    };
    state.entries.set(socket.id, entry);

    socket.on("explicit-leave-room", (...args) => {
      const ack = typeof args[args.length - 1] === "function" ? args[args.length - 1] : null;
      entry.status = "left";
      // A reply scripted through /__test/acks (including "silent") speaks for the server.
      const scripted = ctx.state.control?.acks?.has("explicit-leave-room");
      if (ack && state.config.leaveAck && !scripted) ack({ ok: true });
    });

    socket.on("update-room", (payload) => {
      const room = roomOf(entry);
      const update = payload && typeof payload === "object" && !Array.isArray(payload) ? payload : {};
      socket.emit("room-update", { ...room, ...update, _id: room._id });
    });

    socket.on("disconnect", () => {
      if (entry.status !== "left") entry.status = "gone";
    });

    // After the client's own listeners had a chance to attach.
    setImmediate(() => {
      if (socket.connected) admit(entry);
    });
  });

  function targets(body) {
    const list = [...state.entries.values()].filter((e) => e.socket.connected);
    if (body?.socket === undefined) return list;
    const found = list.filter((e) => e.socket.id === body.socket);
    if (found.length === 0) throw new HttpError(404, `no room socket ${body.socket}`);
    return found;
  }

  ctx.route("GET", "/__test/room/config", () => state.config);

  // {password?, meetingPassword?, locked?, leaveAck?, messageAsText?}
  ctx.route("POST", "/__test/room/config", (req) => {
    const body = req.body ?? {};
    for (const key of Object.keys(body)) {
      if (!(key in state.config)) throw new HttpError(400, `unknown room setting "${key}"`);
      if (typeof body[key] !== typeof state.config[key]) throw new HttpError(400, `"${key}" has the wrong type`);
    }
    Object.assign(state.config, body);
    return state.config;
  });

  // {room?, users?: [{_id, ...}]}: merges changes into the room's record and into members' records
  // until the next reset, for the entries started after it.
  ctx.route("POST", "/__test/room/fixture", (req) => {
    const body = req.body ?? {};
    Object.assign(fixture().room, body.room ?? {});
    for (const changes of body.users ?? []) {
      const user = fixture().users.find((u) => u._id === changes?._id);
      if (!user) throw new HttpError(404, `no user ${changes?._id} in the room`);
      Object.assign(user, changes);
    }
    return { room: fixture().room, users: fixture().users };
  });

  ctx.route("GET", "/__test/room/entries", () =>
    [...state.entries.values()].map((e) => ({
      socket: e.socket.id,
      connected: e.socket.connected,
      isMeeting: e.isMeeting,
      status: e.status,
      query: e.query,
      user: e.user,
    })),
  );

  // {socket?, accept}: answers the entries waiting in "room-wait".
  ctx.route("POST", "/__test/room/release", (req) => {
    const body = req.body ?? {};
    if (typeof body.accept !== "boolean") throw new HttpError(400, `"accept" must be a boolean`);
    const waiting = targets(body).filter((e) => e.status === "waiting");
    for (const e of waiting) {
      if (body.accept) start(e);
      else reject(e, fixture().messages.refused);
    }
    return { released: waiting.length };
  });

  // {payload, socket?, meeting?}: a room notice under the room's id.
  ctx.route("POST", "/__test/room/notice", (req) => {
    const body = req.body ?? {};
    const room = body.meeting ? fixture().meeting : fixture().room;
    const list = targets(body);
    for (const e of list) e.socket.emit(room._id, body.payload ?? {});
    return { sent: list.length, event: room._id };
  });

  // {payload, socket?, meeting?}: a public message under the room's main-chat id.
  ctx.route("POST", "/__test/room/message", (req) => {
    const body = req.body ?? {};
    const room = body.meeting ? fixture().meeting : fixture().room;
    const list = targets(body);
    for (const e of list) e.socket.emit(room.mainChat, body.payload ?? {});
    return { sent: list.length, event: room.mainChat };
  });
}
