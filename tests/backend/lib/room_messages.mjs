// Public messages and the microphone of the chat room on "/socket.io", answered the way the chat
// server does: "send-msg" comes back to the whole room as the stored message under the room's
// main-chat id (with its "key" and the sender's "clientId"), "public-msg" and typing ("change-user")
// become room notices, and "request-mic", "release-mic" and "mic-presence" drive the speaker list
// and the microphone queue, answered with "update-speakers", "mic-queue-update" and
// "speaker-time-update". Works on the entries of lib/room.mjs; the public room's speaker list and
// queue are the room fixture's, so a later "started" shows them as they are; the meeting keeps lists
// of its own (`listsOf(true)`, read by lib/meetings.mjs for its "started"). The media server (lib/sfu.mjs) asks
// `speakerRight` who may produce audio and hears of every change to the lists through
// `state.sfu.speakersChanged`, so that only a granted, unmuted speaker is heard.

const PATH = "/socket.io";

const freshLists = () => ({ speakers: [], micQueue: [], mutedSpeakers: [] });

function defaults() {
  return {
    echo: true,        // false: echoes are held until /__test/room/messages/release
    echoDelayMs: 0,
    capacity: 1,       // speakers at once
    timeLeft: null,    // speaking time given with the turn; null: the room's "mic" "time" or 200
  };
}

export function install(ctx) {
  const { HttpError } = ctx;
  const io = ctx.ioFor(PATH);
  const state = (ctx.state.roomMessages = {
    config: defaults(),
    seq: 0,
    stored: [],     // every stored public message, oldest first
    held: [],       // echoes waiting for release: {roomId, event, message}
    presence: [],   // "mic-presence" reports: {userId, active, time}
    meeting: freshLists(), // the meeting's speakers, queue and muted speakers
  });
  ctx.onReset(() => {
    state.config = defaults();
    state.seq = 0;
    state.stored = [];
    state.held = [];
    state.presence = [];
    state.meeting = freshLists();
  });

  const room = () => ctx.state.room;
  const fixture = () => room().fixture;
  const roomOf = (entry) => (entry.isMeeting ? fixture().meeting : fixture().room);
  const started = (socket) => {
    const entry = room().entries.get(socket.id);
    return entry && entry.status === "started" && entry.user ? entry : null;
  };
  const isMap = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
  const ackOf = (args) => (typeof args[args.length - 1] === "function" ? args.pop() : null);

  // The public room's microphone lists live in the fixture so that the entry answer carries them;
  // the meeting's are its own. Each list is picked by the chat room's id.
  const meetingId = () => fixture().meeting?._id;
  const isMeetingRoom = (roomId) => roomId !== undefined && roomId === meetingId();
  state.listsOf = (isMeeting) =>
    isMeeting
      ? state.meeting
      : {
          speakers: (fixture().speakers ??= []),
          micQueue: (fixture().micQueue ??= []),
          mutedSpeakers: (fixture().mutedSpeakers ??= []),
        };
  const speakers = (roomId) => state.listsOf(isMeetingRoom(roomId)).speakers;
  const micQueue = (roomId) => state.listsOf(isMeetingRoom(roomId)).micQueue;
  const mutedSpeakers = (roomId) => state.listsOf(isMeetingRoom(roomId)).mutedSpeakers;
  const timeLeft = () => state.config.timeLeft ?? Number(fixture().room?.mic?.time ?? 200);

  const mediaFollows = () => ctx.state.sfu?.speakersChanged?.();

  function announceSpeakers(roomId) {
    io.to(roomId).emit("update-speakers", [...speakers(roomId)]);
    mediaFollows();
  }
  function announceQueue(roomId) {
    io.to(roomId).emit("mic-queue-update", [...micQueue(roomId)]);
  }
  // Speakers who just got the turn hear their time after the new list.
  function announceTime(roomId, ids) {
    for (const userId of ids) io.to(roomId).emit("speaker-time-update", { userId, timeLeft: timeLeft() });
  }
  // Hands free places to the head of the queue; gives the ids that got the turn.
  function promote(roomId) {
    const moved = [];
    while (speakers(roomId).length < state.config.capacity && micQueue(roomId).length > 0) {
      const id = micQueue(roomId).shift();
      speakers(roomId).push(id);
      moved.push(id);
    }
    return moved;
  }
  function removeFrom(list, id) {
    const i = list.indexOf(id);
    if (i >= 0) list.splice(i, 1);
    return i >= 0;
  }

  // What a media peer of a media room may do with its microphone: null when the media room is not
  // one of the chat's rooms (bare media tests), else {granted, muted}. Media peers are named by
  // the member's name (or id) in the room whose id, or entry id, names the media room.
  state.speakerRight = (mediaRoomId, peerId) => {
    const f = fixture();
    const entries = [...room().entries.values()].filter((e) => e.status === "started" && e.user);
    const inRoom = (e) => roomOf(e)._id === mediaRoomId || e.query?.roomId === mediaRoomId;
    const chatRoom = mediaRoomId === f.room?._id || mediaRoomId === f.meeting?._id || entries.some(inRoom);
    if (!chatRoom) return null;
    const member = entries.find((e) => inRoom(e) && (e.user.username === peerId || e.user._id === peerId));
    if (!member) return { granted: false, muted: false };
    const id = member.user._id;
    const lists = state.listsOf(member.isMeeting);
    return { granted: lists.speakers.includes(id), muted: lists.mutedSpeakers.includes(id) };
  };

  function deliver(held) {
    io.to(held.roomId).emit(held.event, held.message);
  }

  io.on("connection", (socket) => {
    if ((socket.handshake.query ?? {}).roomId === undefined) return;

    socket.on("send-msg", (...args) => {
      const ack = ackOf(args);
      const entry = started(socket);
      const payload = args[0];
      if (!entry || !isMap(payload)) {
        if (ack) ack({ ok: false });
        return;
      }
      const r = roomOf(entry);
      const key = `msg-${++state.seq}`;
      const message = {
        ...payload,
        key,
        _id: key,
        chat: r.mainChat,
        clientId: payload.clientId ?? null,
        // The server speaks for who sent it, whatever the payload claims.
        user: { ...(isMap(payload.user) ? payload.user : {}), ...entry.user },
      };
      delete message.token;
      // The room's word filters, when room administration keeps any for this room.
      const filterText = ctx.state.roomAdmin?.filterText;
      if (typeof filterText === "function" && typeof message.msg === "string") message.msg = filterText(r._id, message.msg);
      state.stored.push(message);
      if (ack) ack({ ok: true, key });
      const held = { roomId: r._id, event: r.mainChat, message };
      if (!state.config.echo) state.held.push(held);
      else if (state.config.echoDelayMs > 0) setTimeout(() => deliver(held), state.config.echoDelayMs);
      else deliver(held);
    });

    socket.on("public-msg", (payload) => {
      const entry = started(socket);
      if (!entry || !isMap(payload)) return;
      io.to(roomOf(entry)._id).emit(roomOf(entry)._id, {
        type: "public-msg",
        data: { from: entry.user.username, text: String(payload.text ?? "") },
      });
    });

    // Typing and other own-record changes reach the other members as "info-change".
    socket.on("change-user", (payload) => {
      const entry = started(socket);
      if (!entry || !isMap(payload) || !isMap(payload.user)) return;
      const user = { ...entry.user, ...payload.user, _id: entry.user._id };
      entry.user = user;
      socket.to(roomOf(entry)._id).emit(roomOf(entry)._id, { type: "info-change", data: user });
    });

    // Joins the queue, or gives up a place in it or on the speaker list.
    socket.on("request-mic", () => {
      const entry = started(socket);
      if (!entry) return;
      const roomId = roomOf(entry)._id;
      const id = entry.user._id;
      if (removeFrom(speakers(roomId), id)) {
        const moved = promote(roomId);
        announceSpeakers(roomId);
        announceQueue(roomId);
        announceTime(roomId, moved);
      } else if (removeFrom(micQueue(roomId), id)) {
        announceQueue(roomId);
      } else if (speakers(roomId).length < state.config.capacity) {
        speakers(roomId).push(id);
        announceSpeakers(roomId);
        announceTime(roomId, [id]);
      } else {
        micQueue(roomId).push(id);
        announceQueue(roomId);
      }
    });

    socket.on("release-mic", () => {
      const entry = started(socket);
      if (!entry) return;
      const roomId = roomOf(entry)._id;
      if (!removeFrom(speakers(roomId), entry.user._id)) return;
      const moved = promote(roomId);
      announceSpeakers(roomId);
      if (moved.length > 0) announceQueue(roomId);
      announceTime(roomId, moved);
    });

    socket.on("mic-presence", (payload) => {
      const entry = started(socket);
      if (!entry) return;
      state.presence.push({ userId: entry.user._id, active: isMap(payload) ? payload.active : null, time: Date.now() });
    });
  });

  ctx.route("GET", "/__test/room/messages", () => ({ stored: state.stored, held: state.held.length }));

  // {echo?, echoDelayMs?, capacity?, timeLeft?}
  ctx.route("POST", "/__test/room/messages/config", (req) => {
    const body = req.body ?? {};
    for (const key of Object.keys(body)) {
      if (!(key in state.config)) throw new HttpError(400, `unknown setting "${key}"`);
    }
    Object.assign(state.config, body);
    return state.config;
  });

  // Delivers the held echoes, oldest first.
  ctx.route("POST", "/__test/room/messages/release", () => {
    const held = state.held;
    state.held = [];
    for (const h of held) deliver(h);
    return { released: held.length };
  });

  // ?meeting=true: the meeting's lists.
  ctx.route("GET", "/__test/room/mic", (req) => {
    const lists = state.listsOf(req.query.get("meeting") === "true");
    return { speakers: lists.speakers, micQueue: lists.micQueue, mutedSpeakers: lists.mutedSpeakers, presence: state.presence };
  });

  // {speakers?, micQueue?, mutedSpeakers?, meeting?}: replaces the lists and tells the room (a
  // supervisor's mute arrives as "speaker-muted").
  ctx.route("POST", "/__test/room/mic", (req) => {
    const body = req.body ?? {};
    const roomId = body.meeting ? fixture().meeting._id : fixture().room._id;
    for (const key of ["speakers", "micQueue", "mutedSpeakers"]) {
      if (body[key] !== undefined && !Array.isArray(body[key])) throw new HttpError(400, `"${key}" must be a list`);
    }
    // Replaced in place, so that the lists stay the ones the room reads.
    const replace = (list, values) => list.splice(0, list.length, ...values.map(String));
    if (body.speakers) {
      replace(speakers(roomId), body.speakers);
      announceSpeakers(roomId);
    }
    if (body.micQueue) {
      replace(micQueue(roomId), body.micQueue);
      announceQueue(roomId);
    }
    if (body.mutedSpeakers) {
      replace(mutedSpeakers(roomId), body.mutedSpeakers);
      io.to(roomId).emit("speaker-muted", { mutedSpeakers: [...mutedSpeakers(roomId)] });
      mediaFollows();
    }
    return { speakers: speakers(roomId), micQueue: micQueue(roomId), mutedSpeakers: mutedSpeakers(roomId) };
  });

  // {userId, meeting?}: the speaker's time is over: "speaker-ended", then the new speaker list
  // with the queue's head promoted.
  ctx.route("POST", "/__test/room/mic/end", (req) => {
    const body = req.body ?? {};
    const roomId = body.meeting ? fixture().meeting._id : fixture().room._id;
    const userId = String(body.userId ?? "");
    if (!removeFrom(speakers(roomId), userId)) throw new HttpError(404, `${userId} is not a speaker`);
    io.to(roomId).emit("speaker-ended", userId);
    const moved = promote(roomId);
    announceSpeakers(roomId);
    if (moved.length > 0) announceQueue(roomId);
    announceTime(roomId, moved);
    return { speakers: speakers(roomId), micQueue: micQueue(roomId) };
  });
}
