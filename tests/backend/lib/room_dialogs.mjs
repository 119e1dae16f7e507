// The room dialogs on "/socket.io" and REST: a picture sent to a member's profile reaches the
// room's supervisors as the room notice "photo-request" and is decided with
// GET /member/:mID/action-img/:id/:decision (headers "token" and "room_id"); "broadcast-msg" is sent
// by control; room votes ("vote:create" → "vote:started" to the room, "vote:submit" counted, every
// count pushed as "vote:results"). Works on the entries of lib/room.mjs; "public-msg" is relayed by
// lib/room_messages.mjs.

const PATH = "/socket.io";
const CHOICES = ["yes", "no", "not_interested"];

export function install(ctx) {
  const { HttpError } = ctx;
  const io = ctx.ioFor(PATH);
  const fresh = () => ({
    seq: 0,
    decisions: [],         // {memberId, pictureId, decision, token, roomId}
    decisionAnswer: { status: 200, body: { ok: true } },
    votes: new Map(),      // room id -> {id, question, createdBy, ballots: Map(socket id -> choice)}
  });
  const state = (ctx.state.roomDialogs = fresh());
  ctx.onReset(() => Object.assign(state, fresh()));

  const room = () => ctx.state.room;
  const roomOf = (entry) => (entry.isMeeting ? room().fixture.meeting : room().fixture.room);
  const started = (socket) => {
    const entry = room().entries.get(socket.id);
    return entry && entry.status === "started" && entry.user ? entry : null;
  };
  const isMap = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
  const live = () => [...room().entries.values()].filter((e) => e.status === "started" && e.socket.connected);
  // Supervisors: any role but a visitor's, or a spy.
  const isSupervisor = (entry) => Number(entry.user?.type ?? 0) !== 0 || entry.user?.is_spy === true;

  function results(roomId) {
    const vote = state.votes.get(roomId);
    const counts = { yes: 0, no: 0, not_interested: 0 };
    for (const choice of vote.ballots.values()) counts[choice] += 1;
    return {
      id: vote.id,
      question: vote.question,
      createdBy: vote.createdBy,
      results: counts,
      totalVoters: vote.ballots.size,
      totalParticipants: live().filter((e) => roomOf(e)._id === roomId).length,
    };
  }

  io.on("connection", (socket) => {
    socket.on("vote:create", (payload) => {
      const entry = started(socket);
      const question = isMap(payload) && typeof payload.question === "string" ? payload.question.trim() : "";
      if (!entry || !question) return;
      const roomId = roomOf(entry)._id;
      const vote = { id: `vote-${++state.seq}`, question, createdBy: entry.user.username, ballots: new Map() };
      state.votes.set(roomId, vote);
      io.to(roomId).emit("vote:started", { id: vote.id, question, createdBy: vote.createdBy });
    });

    // One ballot per socket; the server knows the vote in progress, the client sends no id.
    socket.on("vote:submit", (payload) => {
      const entry = started(socket);
      if (!entry || !isMap(payload) || !CHOICES.includes(payload.choice)) return;
      const roomId = roomOf(entry)._id;
      const vote = state.votes.get(roomId);
      if (!vote || vote.ballots.has(socket.id)) return;
      vote.ballots.set(socket.id, payload.choice);
      io.to(roomId).emit("vote:results", results(roomId));
    });
  });

  // {from: {name}, picture: {_id, path}, socket?, meeting?}: the notice goes to the given socket,
  // else to every supervisor in the room.
  ctx.route("POST", "/__test/room-dialogs/photo-request", (req) => {
    const b = req.body ?? {};
    if (!isMap(b.picture) || typeof b.picture._id !== "string") throw new HttpError(400, `"picture._id" is required`);
    const target = b.meeting ? room().fixture.meeting : room().fixture.room;
    const list = live().filter((e) => (b.socket !== undefined ? e.socket.id === b.socket : isSupervisor(e)));
    const notice = { type: "photo-request", user: { name: String(b.from?.name ?? "") }, data: b.picture };
    for (const e of list) e.socket.emit(target._id, notice);
    return { sent: list.length, event: target._id };
  });

  // {socket, type}: the room's record of that user takes another role (0 is a visitor).
  ctx.route("POST", "/__test/room-dialogs/role", (req) => {
    const b = req.body ?? {};
    const entry = room().entries.get(b.socket);
    if (!entry?.user) throw new HttpError(404, `no started room socket ${b.socket}`);
    if (!Number.isInteger(b.type)) throw new HttpError(400, `"type" must be an integer`);
    entry.user.type = b.type;
    return { ok: true };
  });

  ctx.route("GET", "/member/:memberId/action-img/:pictureId/:decision", async (req) => {
    const token = req.headers.token;
    const roomId = req.headers.room_id;
    if (!token || !roomId) return ctx.reply(401, { ok: false, message: "token and room_id are required" });
    if (!["0", "1"].includes(req.params.decision)) throw new HttpError(400, "the decision is 1 or 0");
    state.decisions.push({
      memberId: req.params.memberId,
      pictureId: req.params.pictureId,
      decision: req.params.decision,
      token,
      roomId,
    });
    const { delayMs } = state.decisionAnswer;
    if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
    return ctx.reply(state.decisionAnswer.status, state.decisionAnswer.body);
  });

  ctx.route("GET", "/__test/room-dialogs/decisions", () => ({ decisions: state.decisions }));

  // {status, body, delayMs?}: how the decision route answers from now on.
  ctx.route("POST", "/__test/room-dialogs/decision-answer", (req) => {
    const b = req.body ?? {};
    if (!Number.isInteger(b.status)) throw new HttpError(400, `"status" must be an integer`);
    state.decisionAnswer = { status: b.status, body: b.body ?? {}, delayMs: Number.isInteger(b.delayMs) ? b.delayMs : 0 };
    return { ok: true };
  });

  // {data, socket?}: "broadcast-msg" with {data} to the room sockets.
  ctx.route("POST", "/__test/room-dialogs/broadcast", (req) => {
    const b = req.body ?? {};
    const list = live().filter((e) => b.socket === undefined || e.socket.id === b.socket);
    for (const e of list) e.socket.emit("broadcast-msg", { data: b.data ?? {} });
    return { sent: list.length };
  });

  ctx.route("GET", "/__test/room-dialogs/votes", () => ({
    votes: [...state.votes.keys()].map((roomId) => ({ roomId, ...results(roomId) })),
  }));
}
