// Ludo for the room and the meeting, as the service plays it: the server owns seats, colours, the
// start, dice, legal moves ("availableMoves"), turns with a timer, auto play for absent players,
// captures, the finishing order with points, and the board's geometry. Every change goes out as
// "ludo:state" to everyone in the room (players and viewers); each move also goes out as
// "ludo:movement" and is repeated as the next state's "lastMove". Intents act only on the
// sender's own seat.
// Test controls: POST /__test/ludo/config {turnTimeoutMs, autoDelayMs, autoAfterTimeouts},
// POST /__test/ludo/dice {values: [...]} (the next rolls), POST /__test/ludo/piece
// {meeting?, userId, index, position} (puts a piece on its path), GET /__test/ludo/state?meeting=.

const UNIT = 40;
const TRACK = (() => {
  const cells = [];
  const run = (from, to, fixed, vertical) => {
    const step = from <= to ? 1 : -1;
    for (let i = from; i !== to + step; i += step) cells.push(vertical ? [fixed, i] : [i, fixed]);
  };
  run(1, 5, 6, false);
  run(5, 0, 6, true);
  cells.push([7, 0]);
  run(0, 5, 8, true);
  run(9, 14, 6, false);
  cells.push([14, 7]);
  run(14, 9, 8, false);
  run(9, 14, 8, true);
  cells.push([7, 14]);
  run(14, 9, 6, true);
  run(5, 0, 8, false);
  cells.push([0, 7]);
  cells.push([0, 6]);
  return cells; // 52 cells, clockwise, starting at red's entry
})();

// Per colour: entry on the track, home column (5 cells), goal, start cells, name cell, corner.
const TEAMS = {
  red: { entry: 0, column: [[1, 7], [2, 7], [3, 7], [4, 7], [5, 7]], goal: 82, goalAt: [6.35, 7], name: 97, corner: [0, 0], firstId: 52, startId: 100 },
  green: { entry: 13, column: [[7, 1], [7, 2], [7, 3], [7, 4], [7, 5]], goal: 83, goalAt: [7, 6.35], name: 96, corner: [9, 0], firstId: 57, startId: 104 },
  yellow: { entry: 26, column: [[13, 7], [12, 7], [11, 7], [10, 7], [9, 7]], goal: 84, goalAt: [7.65, 7], name: 94, corner: [9, 9], firstId: 62, startId: 108 },
  blue: { entry: 39, column: [[7, 13], [7, 12], [7, 11], [7, 10], [7, 9]], goal: 85, goalAt: [7, 7.65], name: 95, corner: [0, 9], firstId: 67, startId: 112 },
};
const SAFE = [0, 8, 13, 21, 26, 34, 39, 47];
const LAST_TRACK_STEP = 50; // positions 0..50 on the track, 51..55 the home column, 56 the goal
const GOAL_POSITION = 56;
const POINTS = [100, 50, 25, 0];

const cell = (id, gx, gy, w = 1, h = 1, type = "path") => ({ id, x: gx * UNIT, y: gy * UNIT, width: w * UNIT, height: h * UNIT, type });

export function boardLayout() {
  const coordinates = TRACK.map(([c, r], i) => cell(i, c + 0.5, r + 0.5, 1, 1, SAFE.includes(i) ? "safe" : "path"));
  const teams = [];
  const homeAreas = [];
  const scoreAreas = [];
  for (const [color, t] of Object.entries(TEAMS)) {
    t.column.forEach(([c, r], i) => coordinates.push(cell(t.firstId + i, c + 0.5, r + 0.5, 1, 1, "home")));
    coordinates.push(cell(t.goal, t.goalAt[0] + 0.5, t.goalAt[1] + 0.5, 0.6, 0.6, "goal"));
    const [cx, cy] = t.corner;
    const starts = [[1.5, 1.5], [4.5, 1.5], [1.5, 3.3], [4.5, 3.3]];
    starts.forEach(([sx, sy], i) => coordinates.push(cell(t.startId + i, cx + sx, cy + sy, 1, 1, "start")));
    coordinates.push(cell(t.name, cx + 3, cy + 4.55, 5, 0.7, "name"));
    homeAreas.push({ color, x: cx * UNIT, y: cy * UNIT, width: 6 * UNIT, height: 6 * UNIT });
    scoreAreas.push({ color, x: (cx + 1.5) * UNIT, y: (cy + 5.05) * UNIT, width: 3 * UNIT, height: 0.7 * UNIT });
    teams.push({
      color, entryCell: t.entry, startCells: [0, 1, 2, 3].map((i) => t.startId + i),
      path: [...Array(LAST_TRACK_STEP + 1).keys()].map((p) => (t.entry + p) % TRACK.length)
        .concat(t.column.map((_, i) => t.firstId + i), [t.goal]),
    });
  }
  return { coordinates, safeCells: SAFE, teams, homeAreas, scoreAreas };
}

// The board cell of a piece at a path position of its colour.
export function cellAt(color, position, index) {
  const t = TEAMS[color];
  if (position < 0) return t.startId + index;
  if (position <= LAST_TRACK_STEP) return (t.entry + position) % TRACK.length;
  if (position < GOAL_POSITION) return t.firstId + (position - LAST_TRACK_STEP - 1);
  return t.goal;
}

const COLOURS = { 2: { "red-yellow": ["red", "yellow"], "green-blue": ["green", "blue"] }, 3: ["red", "green", "yellow"], 4: ["red", "green", "yellow", "blue"] };

export function install(ctx) {
  const { HttpError } = ctx;
  const defaults = () => ({ turnTimeoutMs: 30000, autoDelayMs: 700, autoAfterTimeouts: 1 });
  const state = (ctx.state.ludo = { games: new Map(), config: defaults(), dice: [], timers: new Set(), moveSeq: 0 });
  const clearTimers = () => {
    for (const t of state.timers) clearTimeout(t);
    state.timers.clear();
  };
  ctx.onReset(() => {
    clearTimers();
    state.games.clear();
    state.config = defaults();
    state.dice = [];
  });
  ctx.onStop(clearTimers);
  const later = (ms, fn) => {
    const t = setTimeout(() => {
      state.timers.delete(t);
      fn();
    }, ms);
    state.timers.add(t);
    return t;
  };
  const cancel = (t) => {
    if (!t) return;
    clearTimeout(t);
    state.timers.delete(t);
  };

  const kindFromQuery = (q) => (q === true || q === "true" ? "meeting" : "room");
  ctx.route("POST", "/__test/ludo/config", (req) => {
    for (const key of ["turnTimeoutMs", "autoDelayMs", "autoAfterTimeouts"]) {
      const v = req.body?.[key];
      if (v === undefined) continue;
      if (!Number.isInteger(v) || v < 0 || v > 600000) throw new HttpError(400, `${key} is a whole number`);
      state.config[key] = v;
    }
    return { config: state.config };
  });
  ctx.route("POST", "/__test/ludo/dice", (req) => {
    const values = req.body?.values;
    if (!Array.isArray(values) || !values.every((v) => Number.isInteger(v) && v >= 1 && v <= 6)) {
      throw new HttpError(400, "values are dice faces");
    }
    state.dice.push(...values);
    return { queued: state.dice.length };
  });
  ctx.route("POST", "/__test/ludo/piece", (req) => {
    const g = state.games.get(kindFromQuery(req.body?.meeting));
    const p = g?.players.find((x) => x.userId === req.body?.userId);
    const piece = p?.pieces[req.body?.index];
    const pos = req.body?.position;
    if (!piece || !Number.isInteger(pos) || pos < -1 || pos > GOAL_POSITION) throw new HttpError(400, "no such piece or position");
    piece.position = pos;
    broadcast(kindFromQuery(req.body?.meeting), g);
    return { ok: true };
  });
  ctx.route("GET", "/__test/ludo/state", (req) => {
    const g = state.games.get(kindFromQuery(req.query?.meeting));
    return { game: g ? publicGame(g, null) : null };
  });

  const entryOf = (socket) => ctx.state.room?.entries?.get(socket.id);
  const kindOf = (entry) => (entry.isMeeting ? "meeting" : "room");
  const started = (kind) =>
    [...(ctx.state.room?.entries?.values() ?? [])].filter((e) => e.socket.connected && e.status === "started" && kindOf(e) === kind);

  const pieceOut = (p, piece) => ({
    index: piece.index, position: piece.position, cellId: cellAt(p.color, piece.position, piece.index),
    startCellId: cellAt(p.color, -1, piece.index), isFinished: piece.position === GOAL_POSITION,
  });

  function publicGame(g, userId) {
    const me = g.players.find((p) => p.userId === userId);
    return {
      id: g.id, status: g.status, maxPlayers: g.maxPlayers, hostId: g.hostId, slotsFilled: g.players.length,
      players: g.players.map((p, order) => ({
        userId: p.userId, name: p.name, avatar: p.avatar, color: p.color, order, isConnected: p.isConnected,
        isActive: !p.hasLeft, finishedCount: p.pieces.filter((x) => x.position === GOAL_POSITION).length,
        autoPlayCount: p.autoPlayCount, isAutoMode: p.isAutoMode, hasLeft: p.hasLeft, ludoPoints: p.ludoPoints,
        pieces: p.pieces.map((piece) => pieceOut(p, piece)),
      })),
      turnPlayerId: g.turnPlayerId, diceValue: g.diceValue, lastDice: g.lastDice, lastRollBy: g.lastRollBy,
      availableMoves: g.availableMoves, winners: g.winners, viewersCount: g.viewers.size,
      turnStartTime: g.turnStartTime, turnTimeoutDuration: g.status === "playing" ? state.config.turnTimeoutMs : null,
      layout: g.layout, lastMove: g.lastMove,
      viewer: { userId, isParticipant: !!me, isHost: userId === g.hostId, color: me?.color ?? null, order: me ? g.players.indexOf(me) : null },
    };
  }

  function broadcast(kind, g) {
    for (const e of started(kind)) e.socket.emit("ludo:state", g ? publicGame(g, e.user?._id) : { status: "idle" });
  }
  const emitAll = (kind, event, payload) => started(kind).forEach((e) => e.socket.emit(event, payload));
  const fail = (socket, code, message) => socket.emit("ludo:error", { code, message });

  function legalMoves(p, dice) {
    return p.pieces
      .filter((piece) => (piece.position < 0 ? dice === 6 : piece.position + dice <= GOAL_POSITION))
      .map((piece) => piece.index);
  }
  const inPlay = (g) => g.players.filter((p) => !p.hasLeft && !g.winners.includes(p.userId));

  function startTurn(kind, g, userId) {
    cancel(g.turnTimer);
    cancel(g.autoTimer);
    g.turnPlayerId = userId;
    g.diceValue = null;
    g.availableMoves = [];
    g.turnStartTime = Date.now();
    g.turnTimer = later(state.config.turnTimeoutMs, () => timedOut(kind, g));
    const p = g.players.find((x) => x.userId === userId);
    if (p?.isAutoMode) g.autoTimer = later(state.config.autoDelayMs, () => autoPlay(kind, g));
  }

  function nextTurn(kind, g, again) {
    const current = g.players.find((p) => p.userId === g.turnPlayerId);
    if (again && current && !current.hasLeft && !g.winners.includes(current.userId)) return startTurn(kind, g, current.userId);
    const order = g.players;
    const at = order.indexOf(current);
    for (let k = 1; k <= order.length; k++) {
      const p = order[(at + k) % order.length];
      if (!p.hasLeft && !g.winners.includes(p.userId)) return startTurn(kind, g, p.userId);
    }
  }

  function timedOut(kind, g) {
    if (state.games.get(kind) !== g || g.status !== "playing") return;
    const p = g.players.find((x) => x.userId === g.turnPlayerId);
    if (!p) return;
    p.autoPlayCount += 1;
    if (p.autoPlayCount >= state.config.autoAfterTimeouts) p.isAutoMode = true;
    autoPlay(kind, g);
  }

  // The server plays one step (a roll, or the first legal move) for the player on turn.
  function autoPlay(kind, g) {
    if (state.games.get(kind) !== g || g.status !== "playing") return;
    const p = g.players.find((x) => x.userId === g.turnPlayerId);
    if (!p) return;
    if (g.diceValue == null) roll(kind, g, p);
    else move(kind, g, p, g.availableMoves[0]);
  }

  function roll(kind, g, p) {
    const value = state.dice.length ? state.dice.shift() : 1 + Math.floor(Math.random() * 6);
    g.lastDice = value;
    g.lastRollBy = p.userId;
    const moves = legalMoves(p, value);
    if (moves.length === 0) {
      nextTurn(kind, g, false);
      broadcast(kind, g);
      return;
    }
    g.diceValue = value;
    g.availableMoves = moves;
    cancel(g.turnTimer);
    cancel(g.autoTimer);
    g.turnStartTime = Date.now();
    g.turnTimer = later(state.config.turnTimeoutMs, () => timedOut(kind, g));
    if (p.isAutoMode) g.autoTimer = later(state.config.autoDelayMs, () => autoPlay(kind, g));
    broadcast(kind, g);
  }

  function move(kind, g, p, index) {
    const piece = p.pieces[index];
    const dice = g.diceValue;
    const from = piece.position;
    const to = from < 0 ? 0 : from + dice;
    const pathCells = [cellAt(p.color, from, index)];
    for (let pos = from < 0 ? 0 : from + 1; pos <= to; pos++) pathCells.push(cellAt(p.color, pos, index));
    piece.position = to;
    const captured = [];
    const landing = cellAt(p.color, to, index);
    if (to <= LAST_TRACK_STEP && !SAFE.includes(landing)) {
      for (const other of g.players) {
        if (other === p) continue;
        for (const op of other.pieces) {
          if (op.position >= 0 && op.position <= LAST_TRACK_STEP && cellAt(other.color, op.position, op.index) === landing) {
            op.position = -1;
            captured.push({ playerId: other.userId, pieceIndex: op.index, resetCellId: cellAt(other.color, -1, op.index) });
          }
        }
      }
    }
    const movement = {
      id: `mv-${g.id}-${++state.moveSeq}`, playerId: p.userId, color: p.color, pieceIndex: index, diceValue: dice,
      timestamp: Date.now(), pathCells, captured,
    };
    g.lastMove = movement;
    g.diceValue = null;
    g.availableMoves = [];
    emitAll(kind, "ludo:movement", movement);
    const reachedGoal = to === GOAL_POSITION;
    if (p.pieces.every((x) => x.position === GOAL_POSITION)) {
      p.ludoPoints += POINTS[g.winners.length] ?? 0;
      g.winners.push(p.userId);
    }
    if (inPlay(g).length <= 1) return finish(kind, g);
    nextTurn(kind, g, dice === 6 || captured.length > 0 || reachedGoal);
    broadcast(kind, g);
  }

  // Ends the game; whoever is still playing is ranked after the finished players.
  function finish(kind, g) {
    for (const p of inPlay(g)) {
      p.ludoPoints += POINTS[g.winners.length] ?? 0;
      g.winners.push(p.userId);
    }
    g.status = "finished";
    g.turnPlayerId = null;
    g.diceValue = null;
    g.availableMoves = [];
    g.turnStartTime = null;
    cancel(g.turnTimer);
    cancel(g.autoTimer);
    broadcast(kind, g);
  }

  function seat(entry, color) {
    const u = entry.user ?? {};
    return {
      userId: u._id, name: u.username ?? u.name ?? "", avatar: u.img ?? "", color, isConnected: true, hasLeft: false,
      isAutoMode: false, autoPlayCount: 0, ludoPoints: 0, pieces: [0, 1, 2, 3].map((index) => ({ index, position: -1 })),
    };
  }

  const seatOf = (g, entry) => g?.players.find((p) => p.userId === entry.user._id);

  const handlers = {
    "ludo:get-state"(socket, entry, kind) {
      const g = state.games.get(kind);
      socket.emit("ludo:state", g ? publicGame(g, entry.user._id) : { status: "idle" });
    },
    "ludo:viewer-join"(socket, entry, kind) {
      const g = state.games.get(kind);
      if (!g) return;
      g.viewers.add(entry.user._id);
      broadcast(kind, g);
    },
    "ludo:viewer-leave"(socket, entry, kind) {
      const g = state.games.get(kind);
      if (!g || !g.viewers.delete(entry.user._id)) return;
      broadcast(kind, g);
    },
    "ludo:create"(socket, entry, kind, payload) {
      const old = state.games.get(kind);
      if (old && old.status !== "finished") return fail(socket, "GAME_EXISTS", "A game is already open");
      const maxPlayers = payload?.maxPlayers;
      if (![2, 3, 4].includes(maxPlayers)) return fail(socket, "BAD_PLAYERS", "A game has 2, 3 or 4 players");
      const colours = maxPlayers === 2 ? COLOURS[2][payload?.layout] ?? COLOURS[2]["red-yellow"] : COLOURS[maxPlayers];
      const g = {
        id: `lg-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`, status: "lobby", maxPlayers,
        colours, hostId: entry.user._id, players: [], turnPlayerId: null, diceValue: null, lastDice: null,
        lastRollBy: null, availableMoves: [], winners: [], turnStartTime: null, lastMove: null, layout: boardLayout(),
        viewers: new Set(old?.viewers ?? []), turnTimer: null, autoTimer: null,
      };
      g.viewers.add(entry.user._id);
      g.players.push(seat(entry, colours[0]));
      state.games.set(kind, g);
      broadcast(kind, g);
      if (kind === "room") emitAll(kind, "ludo-room-created", { gameId: g.id, hostId: g.hostId, creatorName: g.players[0].name });
    },
    "ludo:join"(socket, entry, kind) {
      const g = state.games.get(kind);
      if (!g || g.status !== "lobby") return fail(socket, "NO_LOBBY", "No game is waiting for players");
      if (seatOf(g, entry)) return fail(socket, "ALREADY_JOINED", "You are already seated");
      if (g.players.length >= g.maxPlayers) return fail(socket, "FULL", "The game is full");
      g.players.push(seat(entry, g.colours[g.players.length]));
      if (g.players.length === g.maxPlayers) {
        g.status = "playing";
        startTurn(kind, g, g.players[0].userId);
      }
      broadcast(kind, g);
    },
    "ludo:leave"(socket, entry, kind) {
      const g = state.games.get(kind);
      const p = seatOf(g, entry);
      if (!p) return fail(socket, "NOT_A_PLAYER", "You are not seated");
      if (g.status === "lobby") {
        g.players = g.players.filter((x) => x !== p);
        g.players.forEach((x, i) => (x.color = g.colours[i]));
        if (g.players.length === 0) state.games.delete(kind);
        else if (g.hostId === p.userId) g.hostId = g.players[0].userId;
        return broadcast(kind, state.games.get(kind) ?? null);
      }
      if (g.status === "finished") {
        g.players = g.players.filter((x) => x !== p);
        if (g.players.length === 0) state.games.delete(kind);
        return broadcast(kind, state.games.get(kind) ?? null);
      }
      p.hasLeft = true;
      p.isConnected = false;
      p.isAutoMode = true;
      if (inPlay(g).length <= 1) return finish(kind, g);
      if (g.turnPlayerId === p.userId) nextTurn(kind, g, false);
      broadcast(kind, g);
    },
    "ludo:roll"(socket, entry, kind) {
      const g = state.games.get(kind);
      if (!g || g.status !== "playing") return fail(socket, "NO_GAME", "No game is being played");
      const p = seatOf(g, entry);
      if (!p || g.turnPlayerId !== p.userId) return fail(socket, "NOT_YOUR_TURN", "It is not your turn");
      if (g.diceValue != null) return fail(socket, "ALREADY_ROLLED", "Move a piece first");
      roll(kind, g, p);
    },
    "ludo:move"(socket, entry, kind, payload) {
      const g = state.games.get(kind);
      if (!g || g.status !== "playing") return fail(socket, "NO_GAME", "No game is being played");
      const p = seatOf(g, entry);
      if (!p || g.turnPlayerId !== p.userId) return fail(socket, "NOT_YOUR_TURN", "It is not your turn");
      const index = payload?.pieceIndex;
      if (g.diceValue == null) return fail(socket, "ROLL_FIRST", "Roll the dice first");
      if (!Number.isInteger(index) || !g.availableMoves.includes(index)) return fail(socket, "BAD_MOVE", "That piece cannot move");
      move(kind, g, p, index);
    },
    "ludo:disable-auto-mode"(socket, entry, kind) {
      const g = state.games.get(kind);
      const p = seatOf(g, entry);
      if (!p || p.hasLeft || !p.isAutoMode) return;
      p.isAutoMode = false;
      p.autoPlayCount = 0;
      cancel(g.autoTimer);
      broadcast(kind, g);
    },
  };

  ctx.ioFor("/socket.io").on("connection", (socket) => {
    for (const [event, handler] of Object.entries(handlers)) {
      socket.on(event, (payload) => {
        const entry = entryOf(socket);
        if (!entry || entry.status !== "started" || !entry.user) return;
        handler(socket, entry, kindOf(entry), payload);
      });
    }
    socket.on("disconnect", () => {
      const entry = entryOf(socket);
      if (!entry?.user) return;
      const kind = kindOf(entry);
      const g = state.games.get(kind);
      if (g?.viewers.delete(entry.user._id)) broadcast(kind, g);
    });
  });
}
