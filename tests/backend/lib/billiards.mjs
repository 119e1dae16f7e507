// Online eight-ball for the room and the meeting, as the service plays it: a lobby with two seats,
// turns, "billiards:shoot" taken only from the player on turn, the shot simulated here on a Box2D
// port with the table's constants, then "billiards:shot-start", snapshots with rising ticks,
// "billiards:shot-end" and the resting "billiards:state". Viewers get every state too.
// POST /__test/billiards/config {snapshotIntervalMs} paces the snapshots (default 25 ms per tenth
// of a second of play, so shots replay four times faster than they play).

import planck from "planck";

const STEP = 1 / 60;
const TICKS_PER_SNAPSHOT = 6;
const STOP_SPEED = 0.055;
const BALL_RADIUS = 0.285;
const POCKET_RADIUS = 0.54;
const POCKETS = [
  { id: 0, x: -8.92, y: -4.02 }, { id: 1, x: 0, y: -4.13 }, { id: 2, x: 8.92, y: -4.02 },
  { id: 3, x: -8.92, y: 4.02 }, { id: 4, x: 0, y: 4.13 }, { id: 5, x: 8.92, y: 4.02 },
];
const RAILS = [
  [-4.65, -4.17, 3.86, 0.18], [4.65, -4.17, 3.86, 0.18], [-4.65, 4.17, 3.86, 0.18],
  [4.65, 4.17, 3.86, 0.18], [-9.05, 0, 0.18, 3.53], [9.05, 0, 0.18, 3.53],
];
const TABLE = {
  width: 20, height: 10, minX: -8.85, maxX: 8.85, minY: -3.95, maxY: 3.95,
  ballRadius: BALL_RADIUS, pocketRadius: POCKET_RADIUS, pockets: POCKETS,
};
const DEFAULT_CONFIG = () => ({ snapshotIntervalMs: 25, shotClockMs: 45000, reconnectMs: 20000 });

function rack() {
  const rows = [[1], [9, 2], [3, 8, 10], [11, 4, 12, 5], [6, 13, 7, 14, 15]];
  const balls = [{ number: 0, x: -5.15, y: 0, vx: 0, vy: 0, pocketed: false }];
  rows.forEach((row, j) =>
    row.forEach((n, k) =>
      balls.push({ number: n, x: 2.75 + j * 0.5814 * 0.87, y: (k - j / 2) * 0.5814, vx: 0, vy: 0, pocketed: false }),
    ),
  );
  return balls;
}

const groupOf = (n) => (n >= 1 && n <= 7 ? "solid" : n >= 9 && n <= 15 ? "stripe" : null);
const opposite = (g) => (g === "solid" ? "stripe" : "solid");
const num = (v) => (typeof v === "number" ? v : Number.parseFloat(String(v ?? "")));

// Plays one shot from the balls at rest; gives the frames of every tick and what happened.
export function simulateShot(balls, angle, power) {
  const world = new planck.World({ gravity: planck.Vec2(0, 0) });
  for (const [x, y, hx, hy] of RAILS) {
    const rail = world.createBody({ type: "static", position: planck.Vec2(x, y) });
    rail.createFixture(new planck.Box(hx, hy), { friction: 0.02, restitution: 0.88, density: 1 });
    rail.setUserData({ rail: true });
  }
  const bodies = new Map();
  for (const b of balls) {
    const body = world.createBody({
      type: "dynamic", position: planck.Vec2(b.x, b.y), linearDamping: 0.62, angularDamping: 1.5,
      bullet: true, active: !b.pocketed,
    });
    body.createFixture(new planck.Circle(BALL_RADIUS), { friction: 0.018, restitution: 0.94, density: 1 });
    body.setUserData({ number: b.number });
    bodies.set(b.number, { body, pocketed: b.pocketed });
  }
  const facts = { firstHit: null, railAfterContact: false, railTouched: new Set(), potted: [] };
  world.on("begin-contact", (contact) => {
    const a = contact.getFixtureA().getBody().getUserData() ?? {};
    const b = contact.getFixtureB().getBody().getUserData() ?? {};
    for (const [self, other] of [[a, b], [b, a]]) {
      if (self.number === undefined) continue;
      if (other.number !== undefined && facts.firstHit === null) {
        if (self.number === 0 && other.number !== 0) facts.firstHit = other.number;
      } else if (other.rail && self.number !== 0) {
        facts.railTouched.add(self.number);
        if (facts.firstHit !== null) facts.railAfterContact = true;
      }
    }
  });
  const cue = bodies.get(0);
  const strength = Math.max(0, Math.min(1, power)) * 4.9;
  if (cue && !cue.pocketed) cue.body.applyLinearImpulse(planck.Vec2(Math.cos(angle) * strength, Math.sin(angle) * strength), cue.body.getWorldCenter(), true);

  const frames = [];
  let quiet = 0;
  for (let tick = 1; tick <= 60 * 40 && quiet < 20; tick++) {
    world.step(STEP, 10, 10);
    let moving = false;
    for (const [number, entry] of bodies) {
      if (entry.pocketed) continue;
      const p = entry.body.getPosition();
      let pocket = POCKETS.find((k) => Math.hypot(p.x - k.x, p.y - k.y) <= POCKET_RADIUS);
      if (!pocket && (Math.abs(p.y) > 4.35 || Math.abs(p.x) > 9.23)) {
        pocket = POCKETS.reduce((best, k) => (Math.hypot(p.x - k.x, p.y - k.y) < Math.hypot(p.x - best.x, p.y - best.y) ? k : best));
      }
      if (pocket) {
        entry.pocketed = true;
        entry.body.setLinearVelocity(planck.Vec2(0, 0));
        entry.body.setActive(false);
        facts.potted.push({ number, pocketId: pocket.id });
        if (facts.firstHit !== null) facts.railAfterContact = true;
        continue;
      }
      const v = entry.body.getLinearVelocity();
      if (v.x * v.x + v.y * v.y < STOP_SPEED * STOP_SPEED) {
        entry.body.setLinearVelocity(planck.Vec2(0, 0));
        entry.body.setAngularVelocity(0);
      } else {
        moving = true;
      }
    }
    quiet = moving ? 0 : quiet + 1;
    frames.push(
      [...bodies].map(([number, { body, pocketed }]) => {
        const p = body.getPosition();
        const v = body.getLinearVelocity();
        return { number, x: p.x, y: p.y, vx: pocketed ? 0 : v.x, vy: pocketed ? 0 : v.y, pocketed };
      }),
    );
  }
  return { frames, facts };
}

export function install(ctx) {
  const { HttpError } = ctx;
  const state = (ctx.state.billiards = { games: new Map(), config: DEFAULT_CONFIG(), timers: new Set() });
  const clearTimers = () => {
    for (const t of state.timers) clearTimeout(t);
    state.timers.clear();
  };
  ctx.onReset(() => {
    clearTimers();
    state.games.clear();
    state.config = DEFAULT_CONFIG();
  });
  ctx.onStop(clearTimers);
  const later = (ms, fn) => {
    const t = setTimeout(() => {
      state.timers.delete(t);
      fn();
    }, ms);
    state.timers.add(t);
  };

  const limits = { snapshotIntervalMs: [0, 1000], shotClockMs: [200, 600000], reconnectMs: [200, 600000] };
  ctx.route("POST", "/__test/billiards/config", (req) => {
    for (const [key, [low, high]] of Object.entries(limits)) {
      const ms = req.body?.[key];
      if (ms === undefined) continue;
      if (typeof ms !== "number" || ms < low || ms > high) throw new HttpError(400, `${key} is ${low} to ${high}`);
      state.config[key] = ms;
    }
    return { config: state.config };
  });
  ctx.route("GET", "/__test/billiards/state", (req) => {
    const game = state.games.get(req.query?.meeting === "true" ? "meeting" : "room");
    return { game: game ? publicGame(game, null) : null };
  });

  const entryOf = (socket) => ctx.state.room?.entries?.get(socket.id);
  const kindOf = (entry) => (entry.isMeeting ? "meeting" : "room");
  const started = (kind) =>
    [...(ctx.state.room?.entries?.values() ?? [])].filter(
      (e) => e.socket.connected && e.status === "started" && kindOf(e) === kind,
    );

  function publicGame(g, userId) {
    const player = g.players.find((p) => p.userId === userId);
    return {
      id: g.id, status: g.status, phase: g.phase, hostId: g.hostId, slotsFilled: g.players.length,
      players: g.players.map((p) => ({ ...p, isActive: p.userId === g.turnPlayerId })),
      turnPlayerId: g.turnPlayerId, balls: g.balls, ballInHand: g.ballInHand, cueBallPlaced: g.cueBallPlaced,
      nominatedPocket: g.nominatedPocket, lastFoul: g.lastFoul, winnerId: g.winnerId, finishReason: g.finishReason,
      shotClockEndsAt: g.shotClockEndsAt, activeShotId: g.activeShotId, viewersCount: g.viewers.size,
      breakShot: g.breakShot, tableConfig: TABLE,
      viewer: { userId, isParticipant: !!player, isHost: userId === g.hostId, group: player?.group ?? null },
    };
  }

  function broadcast(kind, g) {
    for (const e of started(kind)) e.socket.emit("billiards:state", g ? publicGame(g, e.user?._id) : { status: "idle" });
  }
  const emitAll = (kind, event, payload) => started(kind).forEach((e) => e.socket.emit(event, payload));
  const fail = (socket, code, message) => socket.emit("billiards:error", { code, message });

  // A fresh shot clock for the player on turn. When it runs out with the same turn still waiting
  // (no shot started, no newer clock), the turn passes with ball in hand to the opponent.
  function armShotClock(kind, g) {
    const endsAt = Date.now() + state.config.shotClockMs;
    g.shotClockEndsAt = endsAt;
    later(state.config.shotClockMs, () => {
      if (state.games.get(kind) !== g || g.status !== "active" || g.shotClockEndsAt !== endsAt) return;
      if (g.phase === "simulating") return;
      const opponent = g.players.find((p) => p.userId !== g.turnPlayerId);
      if (!opponent) return;
      if (g.phase === "break") g.breakShot = false;
      g.turnPlayerId = opponent.userId;
      g.lastFoul = "shot-clock-expired";
      g.ballInHand = true;
      g.cueBallPlaced = false;
      g.nominatedPocket = null;
      g.phase = "ballInHand";
      armShotClock(kind, g);
      broadcast(kind, g);
    });
  }

  // A disconnected player who is not back by the deadline forfeits an active game.
  function armReconnectDeadline(kind, g, player) {
    const deadline = Date.now() + state.config.reconnectMs;
    player.isConnected = false;
    player.reconnectDeadline = deadline;
    later(state.config.reconnectMs, () => {
      if (state.games.get(kind) !== g || g.status !== "active") return;
      if (player.isConnected || player.reconnectDeadline !== deadline) return;
      const other = g.players.find((p) => p.userId !== player.userId);
      if (other) finish(kind, g, other.userId, "disconnect-timeout");
    });
  }

  function finish(kind, g, winnerId, reason) {
    g.status = "finished";
    g.phase = "finished";
    g.winnerId = winnerId;
    g.finishReason = reason;
    g.activeShotId = null;
    g.shotClockEndsAt = null;
    broadcast(kind, g);
  }

  // Eight-ball rules over one shot's facts; the same table the client's computer game judges by.
  function judge(kind, g, shooterId, facts, breakShot) {
    const shooter = g.players.find((p) => p.userId === shooterId);
    const opponent = g.players.find((p) => p.userId !== shooterId);
    const group = shooter.group;
    const before = new Set(g.balls.filter((b) => b.pocketed).map((b) => b.number));
    const remaining = group ? g.balls.filter((b) => groupOf(b.number) === group && !before.has(b.number)).length : 0;
    const potted = facts.potted.map((p) => p.number);
    const cuePotted = potted.includes(0);
    const objectPotted = potted.filter((n) => n !== 0);
    const eightPot = facts.potted.find((p) => p.number === 8);
    let foul = null;
    if (facts.firstHit === null) foul = "no-ball-contact";
    else if (breakShot) foul = objectPotted.length === 0 && facts.railTouched.size < 4 ? "illegal-break" : null;
    else if (!group) foul = facts.firstHit === 8 ? "wrong-first-contact" : null;
    else if (remaining === 0) foul = facts.firstHit !== 8 ? "wrong-first-contact" : null;
    else if (groupOf(facts.firstHit) !== group) foul = "wrong-first-contact";
    if (!foul && !facts.railAfterContact && objectPotted.length === 0 && !cuePotted) foul = "no-rail-after-contact";
    if (cuePotted) foul = "cue-ball-pocketed";
    return { foul, eightPot, remaining, objectPotted, cuePotted, group, shooter, opponent };
  }

  function playShot(kind, g, shooterId, shotId, angle, power) {
    const { frames, facts } = simulateShot(g.balls, angle, power);
    g.phase = "simulating";
    g.activeShotId = shotId;
    // The clock stands while the balls roll; the next turn gets a fresh one.
    g.shotClockEndsAt = null;
    g.ballInHand = false;
    g.cueBallPlaced = true;
    emitAll(kind, "billiards:shot-start", { gameId: g.id, shotId, angleRadians: angle, power });
    broadcast(kind, g);
    const gameId = g.id;
    let tick = 0;
    const sendNext = () => {
      if (state.games.get(kind) !== g || g.id !== gameId) return;
      tick = Math.min(tick + TICKS_PER_SNAPSHOT, frames.length);
      if (tick < frames.length) {
        emitAll(kind, "billiards:snapshot", { gameId, shotId, tick, balls: frames[tick - 1] });
        later(state.config.snapshotIntervalMs, sendNext);
        return;
      }
      endShot(kind, g, shooterId, shotId, frames[frames.length - 1] ?? g.balls, facts);
    };
    later(state.config.snapshotIntervalMs, sendNext);
  }

  function endShot(kind, g, shooterId, shotId, finalBalls, facts) {
    const breakShot = g.breakShot;
    const r = judge(kind, g, shooterId, facts, breakShot);
    g.balls = finalBalls.map((b) => ({ ...b, vx: 0, vy: 0 }));
    emitAll(kind, "billiards:shot-end", { gameId: g.id, shotId, pocketed: facts.potted, foul: r.foul });
    g.activeShotId = null;
    if (r.eightPot && breakShot) {
      g.balls = rack();
      g.phase = "break";
      g.lastFoul = null;
      g.nominatedPocket = null;
      armShotClock(kind, g);
      broadcast(kind, g);
      return;
    }
    if (r.eightPot) {
      const wins = !r.foul && r.group && r.remaining === 0 && g.nominatedPocket === r.eightPot.pocketId;
      const reason = wins ? "eight-ball-pocketed"
        : !r.group || r.remaining > 0 ? "eight-ball-early"
        : g.nominatedPocket !== r.eightPot.pocketId ? "wrong-eight-pocket" : r.foul;
      finish(kind, g, wins ? shooterId : r.opponent.userId, reason);
      return;
    }
    if (!breakShot && !r.foul && !r.group) {
      const first = facts.potted.map((p) => groupOf(p.number)).find((x) => x);
      if (first) {
        r.shooter.group = first;
        r.opponent.group = opposite(first);
      }
    }
    g.breakShot = false;
    if (r.cuePotted) Object.assign(g.balls.find((b) => b.number === 0), { x: -5.15, y: 0, pocketed: false });
    const keeps = !r.foul && r.shooter.group && r.objectPotted.some((n) => groupOf(n) === r.shooter.group);
    g.turnPlayerId = keeps ? shooterId : r.opponent.userId;
    g.lastFoul = r.foul;
    g.ballInHand = !!r.foul;
    g.cueBallPlaced = !r.foul;
    g.nominatedPocket = null;
    g.phase = r.foul ? "ballInHand" : "aiming";
    armShotClock(kind, g);
    broadcast(kind, g);
  }

  const handlers = {
    "billiards:get-state"(socket, entry, kind) {
      const g = state.games.get(kind);
      socket.emit("billiards:state", g ? publicGame(g, entry.user?._id) : { status: "idle" });
    },
    "billiards:viewer-join"(socket, entry, kind) {
      const g = state.games.get(kind);
      if (!g) return;
      g.viewers.add(entry.user._id);
      broadcast(kind, g);
    },
    "billiards:viewer-leave"(socket, entry, kind) {
      const g = state.games.get(kind);
      if (!g) return;
      g.viewers.delete(entry.user._id);
      broadcast(kind, g);
    },
    "billiards:create"(socket, entry, kind) {
      const old = state.games.get(kind);
      if (old && (old.status === "lobby" || old.status === "active")) return fail(socket, "GAME_EXISTS", "A game is already open");
      const g = {
        id: `bg-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`,
        status: "lobby", phase: "lobby", hostId: entry.user._id, players: [], turnPlayerId: null, balls: [],
        ballInHand: false, cueBallPlaced: true, nominatedPocket: null, lastFoul: null, winnerId: null,
        finishReason: null, shotClockEndsAt: null, activeShotId: null, viewers: new Set(old?.viewers ?? []), breakShot: true,
      };
      g.players.push(seat(entry));
      state.games.set(kind, g);
      broadcast(kind, g);
      if (kind === "room") emitAll(kind, "billiards-room-created", { gameId: g.id, hostId: g.hostId });
    },
    "billiards:join"(socket, entry, kind) {
      const g = state.games.get(kind);
      if (!g || g.status !== "lobby") return fail(socket, "NO_LOBBY", "No game is waiting for players");
      if (g.players.some((p) => p.userId === entry.user._id)) return fail(socket, "ALREADY_JOINED", "You are already seated");
      g.players.push(seat(entry));
      if (g.players.length === 2) {
        g.status = "active";
        g.phase = "break";
        g.balls = rack();
        g.turnPlayerId = g.hostId;
        armShotClock(kind, g);
      }
      broadcast(kind, g);
    },
    "billiards:leave"(socket, entry, kind) {
      const g = state.games.get(kind);
      if (!g || !g.players.some((p) => p.userId === entry.user._id)) return fail(socket, "NOT_A_PLAYER", "You are not seated");
      if (g.status === "active") {
        const other = g.players.find((p) => p.userId !== entry.user._id);
        return finish(kind, g, other.userId, "player-left");
      }
      g.players = g.players.filter((p) => p.userId !== entry.user._id);
      if (g.players.length === 0 || g.status === "finished") state.games.delete(kind);
      else g.hostId = g.players[0].userId;
      broadcast(kind, state.games.get(kind) ?? null);
    },
    "billiards:shoot"(socket, entry, kind, payload) {
      const g = state.games.get(kind);
      if (!g || g.status !== "active") return fail(socket, "NO_GAME", "No game is being played");
      if (payload?.gameId !== g.id) return fail(socket, "WRONG_GAME", "That game is over");
      if (g.turnPlayerId !== entry.user._id) return fail(socket, "NOT_YOUR_TURN", "It is not your turn");
      if (g.phase === "simulating") return fail(socket, "BALLS_MOVING", "Wait for the balls to stop");
      if (g.ballInHand && !g.cueBallPlaced) return fail(socket, "PLACE_CUE_BALL", "Place the cue ball first");
      const angle = num(payload?.angleRadians);
      const power = num(payload?.power);
      const shotId = typeof payload?.shotId === "string" && payload.shotId ? payload.shotId : null;
      if (!shotId || !Number.isFinite(angle) || !Number.isFinite(power)) return fail(socket, "BAD_SHOT", "The shot is not readable");
      playShot(kind, g, entry.user._id, shotId, angle, Math.max(0, Math.min(1, power)));
    },
    "billiards:place-cue-ball"(socket, entry, kind, payload) {
      const g = state.games.get(kind);
      if (!g || g.status !== "active" || g.turnPlayerId !== entry.user._id) return fail(socket, "NOT_YOUR_TURN", "It is not your turn");
      if (!g.ballInHand) return fail(socket, "NO_BALL_IN_HAND", "You do not have ball in hand");
      const x = num(payload?.x);
      const y = num(payload?.y);
      if (!Number.isFinite(x) || !Number.isFinite(y)) return fail(socket, "BAD_PLACE", "The place is not readable");
      const cx = Math.max(TABLE.minX + 0.45, Math.min(TABLE.maxX - 0.45, x));
      const cy = Math.max(TABLE.minY + 0.45, Math.min(TABLE.maxY - 0.45, y));
      const blocked = g.balls.some((b) => b.number !== 0 && !b.pocketed && Math.hypot(b.x - cx, b.y - cy) < 2.08 * BALL_RADIUS);
      if (blocked) return fail(socket, "BAD_PLACE", "Another ball is there");
      Object.assign(g.balls.find((b) => b.number === 0), { x: cx, y: cy, pocketed: false });
      g.cueBallPlaced = true;
      g.phase = "aiming";
      broadcast(kind, g);
    },
    "billiards:nominate-pocket"(socket, entry, kind, payload) {
      const g = state.games.get(kind);
      if (!g || g.status !== "active" || g.turnPlayerId !== entry.user._id) return fail(socket, "NOT_YOUR_TURN", "It is not your turn");
      const id = payload?.pocketId;
      if (!Number.isInteger(id) || !POCKETS.some((p) => p.id === id)) return fail(socket, "BAD_POCKET", "No such pocket");
      g.nominatedPocket = id;
      broadcast(kind, g);
    },
  };

  // A disconnected player heard from again (any billiards event of a new socket) is back in time.
  function markBack(entry) {
    const kind = kindOf(entry);
    const g = state.games.get(kind);
    const player = g?.players.find((p) => p.userId === entry.user._id);
    if (!player || player.isConnected || g.status !== "active") return;
    player.isConnected = true;
    player.reconnectDeadline = null;
    broadcast(kind, g);
  }

  function seat(entry) {
    const u = entry.user ?? {};
    return {
      userId: u._id, name: u.username ?? u.name ?? "", avatar: u.img ?? "", billiardsPoints: 0, isConnected: true,
      group: null, reconnectDeadline: null,
    };
  }

  ctx.ioFor("/socket.io").on("connection", (socket) => {
    for (const [event, handler] of Object.entries(handlers)) {
      socket.on(event, (payload) => {
        const entry = entryOf(socket);
        if (!entry || entry.status !== "started" || !entry.user) return;
        markBack(entry);
        handler(socket, entry, kindOf(entry), payload);
      });
    }
    socket.on("disconnect", () => {
      const entry = entryOf(socket);
      if (!entry?.user) return;
      const kind = kindOf(entry);
      const g = state.games.get(kind);
      const player = g?.players.find((p) => p.userId === entry.user._id);
      if (!g || !player || g.status !== "active") return;
      armReconnectDeadline(kind, g, player);
      broadcast(kind, g);
    });
  });
}
