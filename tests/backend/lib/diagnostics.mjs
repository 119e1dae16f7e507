// The diagnostics endpoint on the log port: records every batch it accepts; tests can switch it
// to answer 503 to play an endpoint that is down.

export function install(ctx) {
  const state = (ctx.state.diagnostics = { down: false, rejected: 0, batches: [] });
  const clear = () => {
    state.down = false;
    state.rejected = 0;
    state.batches = [];
  };
  ctx.onReset(clear);

  ctx.routeLog("POST", "/api/logs/batch", (req) => {
    if (state.down) {
      state.rejected++;
      return ctx.reply(503, { error: "diagnostics endpoint down" });
    }
    state.batches.push({
      time: Date.now(),
      contentType: req.headers["content-type"] ?? null,
      body: req.body ?? req.rawBody.toString("utf8"),
    });
    return { ok: true };
  });

  ctx.route("GET", "/__test/diagnostics", () => state);

  ctx.route("DELETE", "/__test/diagnostics", () => {
    clear();
    return { ok: true };
  });

  // {down: bool}
  ctx.route("POST", "/__test/diagnostics", (req) => {
    if (typeof req.body?.down !== "boolean") throw new ctx.HttpError(400, `"down" must be a boolean`);
    state.down = req.body.down;
    return { ok: true };
  });
}
