// Members' moments: the feed of one member and of all rooms, publishing and editing with pictures,
// likes, views, and the two-level comment thread. In-memory state; tests seed it, script the
// answer of any operation (status, body, raw text, delay, redirect) and read what the client sent
// through /__test/moments.

let nextId = 1;
// Generated ids never look like the ones tests seed ("m1", "c1").
const newId = (prefix) => `${prefix}-n${nextId++}`;

function textOf(v) {
  return v === undefined || v === null ? "" : String(v);
}

export function install(ctx) {
  const fresh = () => ({
    moments: [],
    comments: [],
    images: new Map(), // stored name -> {bytes, type}
    viewers: {}, // token -> {userId, memberId, username, avatar, roomName}
    received: [],
    answers: {}, // op -> [{status, body, raw, delayMs, location}]
  });
  let state = (ctx.state.moments = fresh());
  ctx.onReset(() => {
    state = ctx.state.moments = fresh();
  });

  const viewerOf = (req) => {
    const token = textOf(req.headers.token);
    return state.viewers[token] ?? { userId: `user-${token}`, memberId: "", username: `viewer ${token}`, avatar: "" };
  };

  const now = () => new Date().toISOString();

  function momentJson(m, viewer) {
    return {
      _id: m._id,
      member_id: m.member_id,
      visibility: m.visibility,
      room_name: m.room_name,
      creationDate: m.creationDate,
      owner: m.owner,
      text: m.text,
      images: m.images,
      likes_count: m.likes.length,
      comments_count: state.comments.filter((c) => c.moment_id === m._id).length,
      views_count: m.views,
      liked_by_viewer: m.likes.includes(viewer.userId),
      viewer_is_owner: m.owner.userId === viewer.userId,
    };
  }

  function commentJson(c, viewer, withReplyTo = false) {
    const out = {
      _id: c._id,
      parent_id: c.parent_id,
      reply_to_id: c.reply_to_id,
      body: c.body,
      creationDate: c.creationDate,
      room_name: c.room_name,
      viewer_can_edit: c.userRef.userId === viewer.userId,
      viewer_can_delete: c.userRef.userId === viewer.userId,
      userRef: c.userRef,
      replies_count: state.comments.filter((r) => r.parent_id === c._id).length,
      replies: [],
    };
    if (withReplyTo && c.reply_to_id) {
      const to = state.comments.find((x) => x._id === c.reply_to_id);
      if (to) out.reply_to = commentJson(to, viewer);
    }
    return out;
  }

  const findMoment = (id) => {
    const m = state.moments.find((x) => x._id === id);
    if (!m) throw new ctx.HttpError(404, "no such moment", { ok: false, msg_ar: "اللحظة غير موجودة" });
    return m;
  };

  async function readMultipart(req) {
    const type = String(req.headers["content-type"] ?? "");
    const fields = {};
    const files = [];
    if (!type.startsWith("multipart/form-data")) return { fields, files };
    const form = await new Request("http://moments.invalid/", { method: "POST", headers: { "content-type": type }, body: req.rawBody }).formData();
    for (const [name, value] of form.entries()) {
      if (typeof value === "string") fields[name] = value;
      else {
        const bytes = Buffer.from(await value.arrayBuffer());
        files.push({ field: name, name: value.name, type: value.type, size: bytes.length, bytes });
      }
    }
    return { fields, files };
  }

  function storeImages(files) {
    return files
      .filter((f) => f.field === "images")
      .map((f) => {
        const ext = (String(f.name).split(".").pop() || "img").toLowerCase().replace(/[^a-z0-9]/g, "");
        const name = `${newId("img")}.${ext}`;
        state.images.set(name, { bytes: f.bytes, type: ext === "png" ? "image/png" : "image/jpeg" });
        return `uploads/moments/${name}`;
      });
  }

  // Wraps a handler: records the request, then answers as scripted for that operation or as the
  // handler does.
  function op(name, method, pattern, handler) {
    ctx.route(method, pattern, async (req) => {
      const multipart = await readMultipart(req);
      state.received.push({
        op: name,
        method,
        path: req.path,
        params: req.params,
        headers: { token: req.headers.token ?? null, room_id: req.headers.room_id ?? null, "content-type": req.headers["content-type"] ?? null },
        body: req.body ?? null,
        fields: multipart.fields,
        files: multipart.files.map(({ field, name, type, size }) => ({ field, name, type, size })),
      });
      const queue = state.answers[name];
      const scripted = queue && queue.length ? queue[0] : null;
      if (scripted?.once) queue.shift();
      if (scripted) {
        if (scripted.delayMs) await new Promise((r) => setTimeout(r, scripted.delayMs));
        if (scripted.location) return ctx.reply(scripted.status, "", { Location: scripted.location });
        if (scripted.raw !== undefined) return ctx.reply(scripted.status, scripted.raw);
        return ctx.reply(scripted.status, scripted.body ?? {});
      }
      return handler(req, viewerOf(req), multipart);
    });
  }

  op("list", "GET", "/public-member/:id/moments", (req, viewer) => ({
    ok: true,
    data: state.moments.filter((m) => m.member_id === req.params.id).map((m) => momentJson(m, viewer)),
  }));

  op("global", "GET", "/global/moments", (req, viewer) => ({
    ok: true,
    data: state.moments.filter((m) => m.visibility === "public").map((m) => momentJson(m, viewer)),
  }));

  op("create", "POST", "/member/:id/moments", (req, viewer, { fields, files }) => {
    const m = {
      _id: newId("m"),
      member_id: req.params.id,
      visibility: fields.visibility === "public" ? "public" : "private",
      room_name: viewer.roomName ?? "",
      creationDate: now(),
      owner: { userId: viewer.userId, username: viewer.username, avatar: viewer.avatar ?? "", memberId: req.params.id },
      text: textOf(fields.text),
      images: storeImages(files).slice(0, 4),
      likes: [],
      views: 0,
    };
    state.moments.unshift(m);
    return { ok: true, data: momentJson(m, viewer) };
  });

  op("update", "PUT", "/member/:id/moments/:momentId", (req, viewer, { fields, files }) => {
    const m = findMoment(req.params.momentId);
    let kept = [];
    try {
      kept = JSON.parse(fields.keep_images ?? "[]");
    } catch {
      return ctx.reply(400, { ok: false, msg_ar: "keep_images غير صالح" });
    }
    m.text = textOf(fields.text);
    m.images = [...kept.filter((p) => m.images.includes(p)), ...storeImages(files)].slice(0, 4);
    return { ok: true, data: momentJson(m, viewer) };
  });

  op("delete", "DELETE", "/member/:id/moments/:momentId", (req) => {
    findMoment(req.params.momentId);
    state.moments = state.moments.filter((m) => m._id !== req.params.momentId);
    return { ok: true };
  });

  op("adminDelete", "DELETE", "/global/moments/:momentId", (req) => {
    const m = findMoment(req.params.momentId);
    state.moments = state.moments.filter((x) => x._id !== m._id);
    return { ok: true, msg_ar: "تم الحذف", data: { owner_user_id: m.owner.userId, target_room_id: m.room_id ?? "room-1" } };
  });

  op("warning", "POST", "/global/moments/warning", () => ({ ok: true }));

  op("like", "POST", "/public-member/:id/moments/:momentId/like", (req, viewer) => {
    const m = findMoment(req.params.momentId);
    const i = m.likes.indexOf(viewer.userId);
    if (i >= 0) m.likes.splice(i, 1);
    else m.likes.push(viewer.userId);
    const j = momentJson(m, viewer);
    return { ok: true, data: { liked: j.liked_by_viewer, likes_count: j.likes_count, comments_count: j.comments_count, views_count: j.views_count } };
  });

  op("view", "POST", "/public-member/:id/moments/:momentId/view", (req, viewer) => {
    const m = findMoment(req.params.momentId);
    m.views += 1;
    const j = momentJson(m, viewer);
    return { ok: true, data: { likes_count: j.likes_count, comments_count: j.comments_count, views_count: j.views_count } };
  });

  op("comments", "GET", "/public-member/:id/moments/:momentId/comments", (req, viewer) => ({
    ok: true,
    data: state.comments.filter((c) => c.moment_id === req.params.momentId && !c.parent_id).map((c) => commentJson(c, viewer)),
  }));

  op("comment", "POST", "/public-member/:id/moments/:momentId/comments", (req, viewer) => {
    const m = findMoment(req.params.momentId);
    const body = textOf(req.body?.body).trim();
    if (!body) return ctx.reply(400, { ok: false, msg: { ar: "التعليق فارغ", en: "empty" } });
    const answered = req.body?.reply_to_comment_id ? state.comments.find((c) => c._id === req.body.reply_to_comment_id) : null;
    if (req.body?.reply_to_comment_id && !answered) return ctx.reply(404, { ok: false, msg_ar: "التعليق غير موجود" });
    const c = {
      _id: newId("c"),
      moment_id: m._id,
      parent_id: answered ? answered.parent_id || answered._id : "",
      reply_to_id: answered ? answered._id : "",
      body,
      creationDate: now(),
      room_name: viewer.roomName ?? "",
      userRef: { userId: viewer.userId, display_name: viewer.username, img: viewer.avatar ?? "" },
    };
    state.comments.push(c);
    const root = c.parent_id ? state.comments.find((x) => x._id === c.parent_id) : null;
    return {
      ok: true,
      data: {
        comment: commentJson(c, viewer, true),
        counts: { comments_count: state.comments.filter((x) => x.moment_id === m._id).length },
        replies_count: root ? state.comments.filter((x) => x.parent_id === root._id).length : 0,
      },
    };
  });

  op("replies", "GET", "/public-member/:id/moments/comments/:commentId/replies", (req, viewer) => ({
    ok: true,
    data: state.comments.filter((c) => c.parent_id === req.params.commentId).map((c) => commentJson(c, viewer, true)),
  }));

  op("editComment", "PUT", "/public-member/:id/moments/comments/:commentId", (req, viewer) => {
    const c = state.comments.find((x) => x._id === req.params.commentId);
    if (!c) return ctx.reply(404, { ok: false, msg_ar: "التعليق غير موجود" });
    c.body = textOf(req.body?.body);
    return { ok: true, data: { comment: commentJson(c, viewer) } };
  });

  op("deleteComment", "DELETE", "/public-member/:id/moments/comments/:commentId", (req) => {
    const c = state.comments.find((x) => x._id === req.params.commentId);
    if (!c) return ctx.reply(404, { ok: false, msg_ar: "التعليق غير موجود" });
    const gone = [c._id, ...state.comments.filter((x) => x.parent_id === c._id).map((x) => x._id)];
    state.comments = state.comments.filter((x) => !gone.includes(x._id));
    return {
      ok: true,
      data: {
        comments_count: state.comments.filter((x) => x.moment_id === c.moment_id).length,
        parent_comment_id: c.parent_id,
        replies_count: c.parent_id ? state.comments.filter((x) => x.parent_id === c.parent_id).length : 0,
        deleted_comment_ids: gone,
      },
    };
  });

  ctx.route("GET", "/uploads/moments/:name", (req) => {
    const img = state.images.get(req.params.name);
    if (!img) throw new ctx.HttpError(404, "no such image");
    req.res.writeHead(200, { "Content-Type": img.type });
    req.res.end(img.bytes);
    return ctx.HANDLED;
  });

  // What the client sent, in order: [{op, method, path, params, headers, body, fields, files}].
  ctx.route("GET", "/__test/moments", () => ({
    received: state.received,
    moments: state.moments,
    comments: state.comments,
  }));

  // {viewers?: {token: {userId, memberId, username, avatar, roomName}}, moments?: [...], comments?: [...],
  // images?: {name: base64}}: adds records (missing fields get defaults) and viewers.
  ctx.route("POST", "/__test/moments/seed", (req) => {
    const b = req.body ?? {};
    Object.assign(state.viewers, b.viewers ?? {});
    for (const m of b.moments ?? []) {
      state.moments.push({
        _id: m._id ?? newId("m"),
        member_id: m.member_id ?? "",
        visibility: m.visibility ?? "public",
        room_name: m.room_name ?? "",
        room_id: m.room_id,
        creationDate: m.creationDate ?? now(),
        owner: m.owner ?? { userId: "", username: "", avatar: "" },
        text: m.text ?? "",
        images: m.images ?? [],
        likes: m.likes ?? [],
        views: m.views ?? 0,
      });
    }
    for (const c of b.comments ?? []) {
      state.comments.push({
        _id: c._id ?? newId("c"),
        moment_id: c.moment_id,
        parent_id: c.parent_id ?? "",
        reply_to_id: c.reply_to_id ?? c.parent_id ?? "",
        body: c.body ?? "",
        creationDate: c.creationDate ?? now(),
        room_name: c.room_name ?? "",
        userRef: c.userRef ?? { userId: "", display_name: "" },
      });
    }
    for (const [name, b64] of Object.entries(b.images ?? {}))
      state.images.set(name, { bytes: Buffer.from(b64, "base64"), type: name.endsWith(".png") ? "image/png" : "image/jpeg" });
    return { ok: true };
  });

  // {op, status, body?, raw?, delayMs?, location?, once?}: how that operation answers from now on
  // (once: only the next request). Ops: list global create update delete adminDelete warning like
  // view comments comment replies editComment deleteComment. {op, clear: true} restores it.
  ctx.route("POST", "/__test/moments/answer", (req) => {
    const b = req.body ?? {};
    if (typeof b.op !== "string") throw new ctx.HttpError(400, `"op" must be a text`);
    if (b.clear) {
      delete state.answers[b.op];
      return { ok: true };
    }
    if (!Number.isInteger(b.status)) throw new ctx.HttpError(400, `"status" must be an integer`);
    (state.answers[b.op] ??= []).push({ status: b.status, body: b.body, raw: b.raw, delayMs: b.delayMs ?? 0, location: b.location, once: !!b.once });
    return { ok: true };
  });
}
