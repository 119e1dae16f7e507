// Who may watch whose camera in a chat room, as the chat server decides it from the room's own
// events on "/socket.io": a member's "camera-view-request" {"targetUserId"} leaves a pending
// request with that broadcaster; the broadcaster's "camera-view-response" {"requesterId",
// "accepted": true} admits the requester only while the request is pending. The requester's
// withdrawal ("cancel" true or "true"), the broadcaster's refusal or removal ("accepted" false),
// "camera-stop", leaving the room and a closed socket end the admission. The media server
// (lib/sfu.mjs) asks `mayWatch` before it gives anyone a peer's video and hears of every change
// through `state.sfu.cameraChanged`, so a viewer who is no longer admitted loses the picture.
//
// Admissions name both sides by every name a media peer may use (member id and name), and the
// media rooms they hold in (the chat room's id and the id the socket entered with). Media peers
// that are not members, as in tests with one chat socket, are admitted through
// POST /__test/camera/viewers {roomId, broadcaster, viewer, accepted}.

const PATH = "/socket.io";

export function install(ctx) {
  const { HttpError } = ctx;
  const io = ctx.ioFor(PATH);
  const state = (ctx.state.roomCamera = { pending: [], accepted: [] });
  ctx.onReset(() => {
    state.pending = [];
    state.accepted = [];
  });

  const room = () => ctx.state.room;
  const fixture = () => room().fixture;
  const mediaChanged = () => ctx.state.sfu?.cameraChanged?.();
  const isMap = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
  const started = (socket) => {
    const entry = room().entries.get(socket.id);
    return entry && entry.status === "started" && entry.user ? entry : null;
  };
  const chatRoomOf = (entry) => (entry.isMeeting ? fixture().meeting : fixture().room);
  const roomsOf = (entry) => new Set([chatRoomOf(entry)?._id, entry.query?.roomId].filter((id) => id != null));
  const namesOf = (entry) => new Set([entry.user._id, entry.user.username].filter((n) => n != null).map(String));
  // A member of the same room known by the id the other side named; else the bare id.
  const namesFor = (entry, userId) => {
    const id = String(userId);
    const other = [...room().entries.values()].find(
      (e) => e.status === "started" && e.user && e.user._id === id && e.isMeeting === entry.isMeeting);
    return other ? namesOf(other) : new Set([id]);
  };

  const same = (a, b) => [...a].some((x) => b.has(x));
  const pairOf = (list, record) =>
    list.findIndex((r) => same(r.rooms, record.rooms) && same(r.broadcaster, record.broadcaster) && same(r.viewer, record.viewer));
  const drop = (list, keep) => list.splice(0, list.length, ...list.filter(keep));
  function forget(record) {
    drop(state.pending, (r) => pairOf([r], record) < 0);
    drop(state.accepted, (r) => pairOf([r], record) < 0);
  }
  // Ends every request and admission in which these names take part, on either side.
  function forgetMember(rooms, names) {
    const involved = (r) => same(r.rooms, rooms) && (same(r.broadcaster, names) || same(r.viewer, names));
    drop(state.pending, (r) => !involved(r));
    drop(state.accepted, (r) => !involved(r));
  }

  state.mayWatch = (mediaRoomId, viewerPeerId, broadcasterPeerId) =>
    state.accepted.some((r) => r.rooms.has(mediaRoomId) && r.broadcaster.has(broadcasterPeerId) && r.viewer.has(viewerPeerId));
  // Called by the media server when a peer leaves the media room.
  state.peerLeft = (mediaRoomId, peerId) => forgetMember(new Set([mediaRoomId]), new Set([peerId]));

  io.on("connection", (socket) => {
    if ((socket.handshake.query ?? {}).roomId === undefined) return;

    for (const prefix of ["", "meeting-"]) listenCamera(socket, prefix);
    socket.on("explicit-leave-room", gone(socket));
    socket.on("disconnect", gone(socket));
  });

  const gone = (socket) => () => {
    const entry = room().entries.get(socket.id);
    if (!entry?.user) return;
    forgetMember(roomsOf(entry), namesOf(entry));
    mediaChanged();
  };

  function listenCamera(socket, prefix) {
    socket.on(`${prefix}camera-view-request`, (payload) => {
      const entry = started(socket);
      if (!entry || !isMap(payload) || payload.targetUserId == null) return;
      const record = { rooms: roomsOf(entry), broadcaster: namesFor(entry, payload.targetUserId), viewer: namesOf(entry) };
      if (payload.cancel === true || payload.cancel === "true") {
        forget(record);
        mediaChanged();
        return;
      }
      // Asking again keeps an admission already given; only the pending request is renewed.
      drop(state.pending, (r) => pairOf([r], record) < 0);
      state.pending.push(record);
    });

    socket.on(`${prefix}camera-view-response`, (payload) => {
      const entry = started(socket);
      if (!entry || !isMap(payload) || payload.requesterId == null) return;
      const record = { rooms: roomsOf(entry), broadcaster: namesOf(entry), viewer: namesFor(entry, payload.requesterId) };
      const asked = pairOf(state.pending, record);
      forget(record);
      // An answer to a request that was withdrawn in between admits nobody.
      if (payload.accepted === true && asked >= 0) state.accepted.push(record);
      mediaChanged();
    });

    socket.on(`${prefix}camera-stop`, () => {
      const entry = started(socket);
      if (!entry) return;
      const rooms = roomsOf(entry), names = namesOf(entry);
      drop(state.pending, (r) => !(same(r.rooms, rooms) && same(r.broadcaster, names)));
      drop(state.accepted, (r) => !(same(r.rooms, rooms) && same(r.broadcaster, names)));
      mediaChanged();
    });
  }

  // Both sides as a media peer is known: a name or a list of names.
  const recordOf = (body) => {
    const { roomId, broadcaster, viewer } = body ?? {};
    const names = (key, value) => {
      const list = Array.isArray(value) ? value : [value];
      if (list.length === 0 || list.some((n) => typeof n !== "string" || n === "")) {
        throw new HttpError(400, `"${key}" must be a non-empty string or list of them`);
      }
      return new Set(list);
    };
    if (typeof roomId !== "string" || roomId === "") throw new HttpError(400, '"roomId" must be a non-empty string');
    return { rooms: new Set([roomId]), broadcaster: names("broadcaster", broadcaster), viewer: names("viewer", viewer) };
  };
  // A viewer's request as if it came from the viewer's socket ("cancel": true withdraws it).
  ctx.route("POST", "/__test/camera/requests", (req) => {
    const record = recordOf(req.body);
    if (req.body.cancel === true) {
      forget(record);
      mediaChanged();
      return { pending: false };
    }
    drop(state.pending, (r) => pairOf([r], record) < 0);
    state.pending.push(record);
    return { pending: true };
  });
  // An admission (or with "accepted": false its end) as if the broadcaster had answered.
  ctx.route("POST", "/__test/camera/viewers", (req) => {
    const record = recordOf(req.body);
    forget(record);
    if (req.body.accepted !== false) state.accepted.push(record);
    mediaChanged();
    return { accepted: req.body.accepted !== false };
  });
  ctx.route("GET", "/__test/camera/viewers", () =>
    state.accepted.map((r) => ({ rooms: [...r.rooms], broadcaster: [...r.broadcaster], viewer: [...r.viewer] })));
}
