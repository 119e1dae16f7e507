// The settings page's microphone entry sound: POST /:roomId/upload-audio (multipart "userId",
// "roomId", "audio") and DELETE /:roomId/audio/:userId. Both require the session "token" header
// (401 without it, or when a test set the expected token and another one came).

export function install(ctx) {
  const state = (ctx.state.settings = { received: [], sounds: {}, token: null, answers: {} });
  ctx.onReset(() => {
    state.received = [];
    state.sounds = {};
    state.token = null;
    state.answers = {};
  });

  const tokenOk = (req) => {
    const token = req.headers.token;
    if (!token) return false;
    return state.token === null || token === state.token;
  };
  const scripted = (operation) => {
    const a = state.answers[operation];
    return a ? ctx.reply(a.status, a.body ?? {}) : null;
  };

  ctx.route("POST", "/:roomId/upload-audio", async (req) => {
    const entry = { operation: "upload", roomId: req.params.roomId, token: req.headers.token ?? null, fields: {}, files: [] };
    state.received.push(entry);
    if (!tokenOk(req)) return ctx.reply(401, { message: "unauthorized" });
    const type = String(req.headers["content-type"] ?? "");
    if (!type.startsWith("multipart/form-data")) return ctx.reply(400, { message: "multipart expected" });
    const form = await new Request("http://settings.invalid/", {
      method: "POST",
      headers: { "content-type": type },
      body: req.rawBody,
    }).formData();
    for (const [name, value] of form.entries()) {
      if (typeof value === "string") entry.fields[name] = value;
      else entry.files.push({ field: name, name: value.name, size: (await value.arrayBuffer()).byteLength });
    }
    const answer = scripted("upload");
    if (answer) return answer;
    const audio = entry.files.find((f) => f.field === "audio");
    if (!audio || !entry.fields.userId || entry.fields.roomId !== req.params.roomId)
      return ctx.reply(400, { message: "userId, roomId and audio are required" });
    const path = `uploads/mic/${req.params.roomId}/${entry.fields.userId}/${audio.name}`;
    (state.sounds[req.params.roomId] ??= {})[entry.fields.userId] = path;
    return ctx.reply(200, { ok: true, path });
  });

  ctx.route("DELETE", "/:roomId/audio/:userId", (req) => {
    state.received.push({ operation: "delete", roomId: req.params.roomId, userId: req.params.userId, token: req.headers.token ?? null });
    if (!tokenOk(req)) return ctx.reply(401, { message: "unauthorized" });
    const answer = scripted("delete");
    if (answer) return answer;
    const room = state.sounds[req.params.roomId] ?? {};
    const existed = req.params.userId in room;
    delete room[req.params.userId];
    return { message: existed ? "audio deleted" : "no audio" };
  });

  ctx.route("GET", "/__test/settings", () => ({ received: state.received, sounds: state.sounds }));
  // {token}: the only token accepted from now on (null: any non-empty token).
  ctx.route("POST", "/__test/settings/token", (req) => {
    state.token = req.body?.token ?? null;
    return { ok: true };
  });
  // {operation: "upload"|"delete", status, body}: how that endpoint answers from now on.
  ctx.route("POST", "/__test/settings/answer", (req) => {
    const b = req.body ?? {};
    if (!["upload", "delete"].includes(b.operation) || !Number.isInteger(b.status))
      throw new ctx.HttpError(400, `"operation" and "status" are required`);
    state.answers[b.operation] = { status: b.status, body: b.body };
    return { ok: true };
  });
}
