// What the game modules share on the chat socket: a game event is taken only from a member whose
// entry has started, on that member's channel ("room" or "meeting"), and every event taken is
// noted so that tests can ask what reached the service: GET /__test/<game>/received gives
// {received: [{event, userId, kind, roomId, payload}]} in arrival order, forgotten on reset.

export function gameSockets(ctx, game) {
  const received = [];
  ctx.onReset(() => {
    received.length = 0;
  });
  ctx.route("GET", `/__test/${game}/received`, () => ({ received }));

  const entryOf = (socket) => ctx.state.room?.entries?.get(socket.id);
  const kindOf = (entry) => (entry.isMeeting ? "meeting" : "room");
  const started = (kind) =>
    [...(ctx.state.room?.entries?.values() ?? [])].filter(
      (e) => e.socket.connected && e.status === "started" && kindOf(e) === kind,
    );

  // handlers: event name → (socket, entry, kind, payload). heard(entry) runs before every handler;
  // left(entry, kind) when a member's socket goes.
  function bind(handlers, { heard, left } = {}) {
    ctx.ioFor("/socket.io").on("connection", (socket) => {
      for (const [event, handler] of Object.entries(handlers)) {
        socket.on(event, (payload) => {
          const entry = entryOf(socket);
          if (!entry || entry.status !== "started" || !entry.user) return;
          const kind = kindOf(entry);
          received.push({ event, userId: entry.user._id, kind, roomId: entry.query?.roomId ?? null, payload: payload ?? null });
          heard?.(entry);
          handler(socket, entry, kind, payload);
        });
      }
      socket.on("disconnect", () => {
        const entry = entryOf(socket);
        if (entry?.user) left?.(entry, kindOf(entry));
      });
    });
  }

  return { entryOf, kindOf, started, bind };
}
