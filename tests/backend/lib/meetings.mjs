// The meeting of the fixture room on "/socket.io", as the chat server plays it: who may enter (the
// meeting password, or an invitation from the public room), the lock with its waiting list, the
// meeting's own members with their join and leave notices, private messages between members, the
// supervisor commands aimed at the meeting (kick, ban, stop, alert, clear, joker), the meeting
// password change, invitations ("invite-meeting", "invite-response") and the meeting's shared video
// under the name its controller listens to. lib/room.mjs keeps the entries and asks `admit`,
// `startedFields` and `started`; lib/room_messages.mjs keeps the meeting's microphone lists.
// Secrets (passwords, tokens) are never printed.

const PATH = "/socket.io";

// Texts of the refusals this module adds to the room fixture's.
const MESSAGES = {
  banned: { msg_ar: "تم حظرك من غرفة الاجتماعات", msg_en: "You are banned from the meeting" },
  noParent: { msg_ar: "يجب الدخول الى الغرفة اولا", msg_en: "Enter the room first" },
};
// How long a kicked or banned member's meeting socket stays open for its own explicit leave.
const DEFAULT_KICK_GRACE_MS = 1000;
// Supervisor commands that act on the meeting, and the notice each becomes.
const COMMAND_NOTICES = {
  kick: "command-kick",
  ban: "command-ban",
  stop: "command-stop",
  alert: "command-alert",
  "clear-all": "command-clear-all",
};

function defaults() {
  return {
    locked: false,          // entries wait in "room-wait" until a member answers them
    requireParent: false,   // a meeting entry needs a started public entry with the same "key"
    kickGraceMs: DEFAULT_KICK_GRACE_MS,
  };
}

const fresh = () => ({
  config: defaults(),
  invitations: new Map(), // invited public user id -> {userId, username, key, from, time}
  invites: [],            // "invite-meeting" as received: {from, userId, payload, time}
  responses: [],          // "invite-response": {userId, isMeeting, payload, time}
  banned: [],             // {key, name, userId, hours}
  privateMessages: [],    // {from, to, chatKey, message}
  commands: [],           // {type, actor, target, body, applied}
  passwordChanges: [],    // {roomId, length} (the password itself is never kept here)
  seq: 0,
});

export function install(ctx) {
  const { HttpError } = ctx;
  const io = ctx.ioFor(PATH);
  const state = fresh();
  ctx.state.meetings = state;
  ctx.onReset(() => Object.assign(state, fresh()));

  const isMap = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
  const room = () => ctx.state.room;
  const fixture = () => room().fixture;
  const meetingId = () => fixture().meeting._id;
  const entries = () => [...room().entries.values()];
  const live = (isMeeting) =>
    entries().filter((e) => e.isMeeting === isMeeting && e.status === "started" && e.user && e.socket.connected);
  const entryOfSocket = (socket) => room().entries.get(socket.id);
  const startedOf = (socket) => {
    const e = entryOfSocket(socket);
    return e && e.status === "started" && e.user ? e : null;
  };
  const queryKey = (e) => (typeof e.query?.key === "string" && e.query.key !== "" ? e.query.key : null);
  // The public entry of the same person: the same install key, else the same name.
  const publicEntryOf = (entry) =>
    live(false).find((p) => (queryKey(p) && queryKey(p) === queryKey(entry)) || p.user.username === entry.query?.name) ?? null;
  const toMeeting = (event, payload, except) => {
    for (const e of live(true)) if (e !== except) e.socket.emit(event, payload);
  };
  const notice = (type, data, except) => toMeeting(meetingId(), { type, data }, except);
  const userOfTarget = (id) => live(true).find((e) => e.user._id === id) ?? null;

  // --- entering ---

  function isBanned(entry) {
    const key = queryKey(entry);
    return state.banned.some((b) => (key && b.key === key) || b.name === entry.query?.name);
  }

  function invitationFor(entry) {
    const parent = publicEntryOf(entry);
    if (parent && state.invitations.has(parent.user._id)) return state.invitations.get(parent.user._id);
    const key = queryKey(entry);
    return [...state.invitations.values()].find((i) => (key && i.key === key) || i.username === entry.query?.name) ?? null;
  }

  state.admit = (entry, { start, reject, ownUser }) => {
    if (isBanned(entry)) return reject(MESSAGES.banned);
    if (state.config.requireParent && !publicEntryOf(entry)) {
      entry.status = "error";
      // The service sends the message as JSON text, with the code that makes a client leave.
      entry.socket.emit("error", { message: JSON.stringify(MESSAGES.noParent), error_code: 3 });
      return;
    }
    const invitation = invitationFor(entry);
    const wanted = room().config.meetingPassword;
    if (!invitation && wanted && entry.query?.mp !== wanted) return reject(fixture().messages.wrongPassword);
    if (invitation) state.invitations.delete(invitation.userId);
    if (state.config.locked) {
      entry.status = "waiting";
      entry.waitingUser = ownUser();
      entry.admission = { start, reject };
      entry.socket.emit("room-wait", { room: fixture().meeting });
      toMeeting("knock-room", { data: entry.waitingUser });
      return;
    }
    start();
  };

  // What a meeting's "started" carries instead of the public room's lists.
  state.startedFields = (entry, user) => {
    const lists = ctx.state.roomMessages?.listsOf?.(true) ?? { speakers: [], micQueue: [], mutedSpeakers: [] };
    const shared = ctx.state.shareMusic;
    return {
      users: [...live(true).filter((e) => e !== entry).map((e) => e.user), user],
      waiting_users: entries().filter((e) => e.isMeeting && e.status === "waiting" && e.socket.connected).map((e) => e.waitingUser),
      micQueue: [...lists.micQueue],
      speakers: [...lists.speakers],
      mutedSpeakers: [...lists.mutedSpeakers],
      "muted-list": [],
      link: shared?.youtube?.meeting ?? {},
      musicLink: shared?.music?.meeting ?? {},
      private_chats: [],
    };
  };

  state.started = (entry) => {
    entry.meetingAnnounced = true;
    notice("new-user", entry.user, entry);
  };

  function announceLeave(entry) {
    if (!entry.meetingAnnounced) return;
    entry.meetingAnnounced = false;
    notice("dis-user", { _id: entry.user._id, username: entry.user.username }, entry);
  }

  // --- sockets ---

  io.on("connection", (socket) => {
    const query = socket.handshake.query ?? {};
    if (query.roomId === undefined) return;
    const ackOf = (args) => (typeof args[args.length - 1] === "function" ? args.pop() : null);

    // Invitations travel on the public room's socket (and may come from inside a meeting).
    socket.on("invite-meeting", (...args) => {
      const ack = ackOf(args);
      const from = startedOf(socket);
      const payload = isMap(args[0]) ? args[0] : {};
      // The member list sends "user_id", the message bubble "userID".
      const userId = String(payload.user_id ?? payload.userID ?? "");
      state.invites.push({ from: from?.user?._id ?? null, userId, payload, time: Date.now() });
      const target = live(false).find((e) => e.user._id === userId);
      if (from && target) {
        state.invitations.set(userId, {
          userId, username: target.user.username, key: queryKey(target), from: from.user._id, time: Date.now(),
        });
        target.socket.emit("invited_to_meeting", { from: from.user.username });
      }
      if (ack) ack({ ok: Boolean(from && target) });
    });

    socket.on("invite-response", (...args) => {
      const ack = ackOf(args);
      const entry = startedOf(socket);
      const payload = isMap(args[0]) ? args[0] : {};
      const userId = entry?.user?._id ?? null;
      state.responses.push({ userId, isMeeting: entry?.isMeeting ?? null, payload, time: Date.now() });
      // A refusal ({"value": 0}) withdraws the invitation; an acceptance ({"msg": "1"}) keeps it
      // for the entry that follows.
      if (userId && payload.value === 0) state.invitations.delete(userId);
      if (ack) ack({ ok: true });
    });

    if (query.roomId !== meetingId()) return;

    // Answers to knocks: from a member of the meeting, for an entry waiting at its door.
    const answerWaiting = (accept) => (...args) => {
      const ack = ackOf(args);
      const by = startedOf(socket);
      const id = String((isMap(args[0]) ? args[0].user : args[0]) ?? "");
      const waiting = entries().find((e) => e.isMeeting && e.status === "waiting" && e.waitingUser?._id === id);
      if (by && waiting) {
        if (accept) waiting.admission.start();
        else waiting.admission.reject(fixture().messages.refused);
        notice("responded-waiting", { _id: id });
      }
      if (ack) ack({ ok: Boolean(by && waiting) });
    };
    socket.on("accept-waiting", answerWaiting(true));
    socket.on("reject-waiting", answerWaiting(false));

    // A private message between two members: the partner is named by "to", else found in the
    // chat key (the keys of lib/chat_rest.mjs hold both member ids).
    socket.on("send-msg-private", (...args) => {
      const ack = ackOf(args);
      const from = startedOf(socket);
      const payload = args[0];
      if (!from || !isMap(payload)) {
        if (ack) ack({ ok: false });
        return;
      }
      const chatKey = String(payload.key ?? payload.chat ?? "");
      const partner = live(true).find(
        (e) => e !== from && (e.user._id === payload.to || (chatKey !== "" && chatKey.includes(e.user._id))),
      );
      if (!partner) {
        if (ack) ack({ ok: false });
        return;
      }
      const id = `pm-${++state.seq}`;
      const ref = (u) => ({ _id: u._id, username: u.username, img: u.img ?? "", type: u.type ?? 0 });
      const body = { ...payload, _id: id, key: chatKey, user: { ...(isMap(payload.user) ? payload.user : {}), ...from.user } };
      delete body.token;
      const event = {
        chat: { key: chatKey, user1Ref: ref(from.user), user2Ref: ref(partner.user), newMsgs: 0 },
        msg: { _id: id, userRef: from.user._id, body },
      };
      state.privateMessages.push({ from: from.user._id, to: partner.user._id, chatKey, message: body });
      if (ack) ack({ ok: true, _id: id });
      partner.socket.emit("new-private-msg", event);
      socket.emit("new-private-msg", event);
    });

    // The meeting controller listens to "youtube-link-shared" on its own socket; lib/share_music.mjs
    // has stored the record (and sent "meeting-youtube-link-shared") by the next turn.
    socket.on("share-youtube-link", () => {
      if (!startedOf(socket)) return;
      setImmediate(() => toMeeting("youtube-link-shared", { link: ctx.state.shareMusic?.youtube?.meeting ?? null }));
    });

    socket.on("explicit-leave-room", () => {
      const entry = entryOfSocket(socket);
      if (entry?.user) announceLeave(entry);
    });
    socket.on("disconnect", () => {
      const entry = entryOfSocket(socket);
      if (entry?.user) announceLeave(entry);
    });
  });

  // --- REST: the meeting password and supervisor commands ---

  const routeOf = (method, pattern) => ctx.routers.rest.routes.find((r) => r.method === method && r.pattern === pattern);
  const isMeetingRoomId = (id) => id === meetingId() || id === fixture().room._id;
  const actorOf = (token) => entries().find((e) => e.user?.token === token)?.user ?? null;

  // lib/chat_rest.mjs records and answers; a 200 changes the password the entries are checked with.
  const passwordRoute = routeOf("PUT", "/room_admin/:roomId/change-meeting-password");
  if (passwordRoute) {
    const answer = passwordRoute.handler;
    passwordRoute.handler = async (req) => {
      const result = await answer(req);
      const password = req.body?.password;
      if (req.res.statusCode === 200 && isMeetingRoomId(req.params.roomId) && typeof password === "string") {
        room().config.meetingPassword = password;
        state.passwordChanges.push({ roomId: req.params.roomId, length: password.length });
      }
      return result;
    };
  }

  function applyCommand(type, body, actor) {
    const targetId = String(body.user_id ?? "");
    const target = userOfTarget(targetId);
    const from = actor?.username ?? "";
    if (type === "clear-all") {
      notice(COMMAND_NOTICES[type], { from });
      return true;
    }
    if (!target) return false;
    if (type === "stop") {
      const stops = { public_chat: "can_public_chat", private_chat: "can_private_chat", mic: "can_use_mic", camera: "can_use_camera" };
      for (const [field, right] of Object.entries(stops)) {
        if (typeof body[field] === "boolean") target.user[right] = !body[field];
      }
      notice("command-stop", { user: target.user, from, user_id: targetId });
      notice("info-change", target.user);
      return true;
    }
    if (type === "set-joker") {
      target.user.is_joker = body.is_joker === true;
      notice("info-change", target.user);
      return true;
    }
    const data = type === "alert" ? { from, user_id: targetId, msg: String(body.msg ?? "") } : { from, user_id: targetId };
    notice(COMMAND_NOTICES[type], data);
    if (type === "ban") {
      state.banned.push({ key: queryKey(target), name: target.user.username, userId: targetId, hours: body.duration_hours ?? null });
    }
    if (type === "kick" || type === "ban") {
      // The member leaves by itself; the server closes what is left after a grace period.
      target.status = type === "ban" ? "banned" : "kicked";
      announceLeave(target);
      setTimeout(() => {
        if (target.socket.connected) target.socket.disconnect(true);
      }, state.config.kickGraceMs);
    }
    return true;
  }

  const commandRoute = routeOf("POST", "/room_cmd/:roomId/:type");
  if (commandRoute) {
    const answer = commandRoute.handler;
    commandRoute.handler = async (req) => {
      const { roomId, type } = req.params;
      const result = await answer(req);
      const known = type in COMMAND_NOTICES || type === "set-joker";
      if (roomId === meetingId() && known && req.res.statusCode === 200) {
        const actor = actorOf(req.headers.token);
        const body = isMap(req.body) ? req.body : {};
        state.commands.push({ type, actor: actor?._id ?? null, target: body.user_id ?? null, body, applied: applyCommand(type, body, actor) });
      }
      return result;
    };
  }

  // --- controls ---

  ctx.route("GET", "/__test/meetings", () => ({
    config: state.config,
    password: { set: room().config.meetingPassword !== "", changes: state.passwordChanges },
    invitations: [...state.invitations.values()],
    invites: state.invites,
    responses: state.responses,
    banned: state.banned,
    privateMessages: state.privateMessages,
    commands: state.commands,
    members: live(true).map((e) => ({ socket: e.socket.id, user: e.user })),
    waiting: entries().filter((e) => e.isMeeting && e.status === "waiting").map((e) => ({ socket: e.socket.id, user: e.waitingUser })),
  }));

  // {locked?, requireParent?, kickGraceMs?}
  ctx.route("POST", "/__test/meetings/config", (req) => {
    const body = req.body ?? {};
    for (const key of Object.keys(body)) {
      if (!(key in state.config)) throw new HttpError(400, `unknown meeting setting "${key}"`);
      if (typeof body[key] !== typeof state.config[key]) throw new HttpError(400, `"${key}" has the wrong type`);
    }
    Object.assign(state.config, body);
    return state.config;
  });

  // {userId, from?}: an invitation as if a supervisor had sent "invite-meeting" (no event is sent).
  ctx.route("POST", "/__test/meetings/invite", (req) => {
    const body = req.body ?? {};
    const target = live(false).find((e) => e.user._id === body.userId);
    if (!target) throw new HttpError(404, `no started public entry of ${body.userId}`);
    state.invitations.set(target.user._id, {
      userId: target.user._id, username: target.user.username, key: queryKey(target), from: body.from ?? null, time: Date.now(),
    });
    return { ok: true };
  });
}
