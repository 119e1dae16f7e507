// Member profiles of the service: each member's profile record, album pictures, likes, blocks,
// picture comments and gifts, kept in memory per member id. Other modules (the profile editor,
// moments) read and write the same store through the functions exported here, and share its
// "fail the next request" switch.

const ALBUM_LIMIT = 24;
const DAY_MS = 24 * 3600 * 1000;

function defaultProfile(id) {
  return {
    _id: id,
    username: `member ${id}`,
    nickname: "",
    img: "",
    bg_color: "30|40|60",
    img_color: "20|24|32",
    name_color: "240|180|40",
    like_level: 1,
    likes: 0,
    flag: "",
    showCountry: false,
    job: "",
    relationship: "",
    birthAddress: "",
    birthDate: "",
    liveAddress: "",
    gender: "",
    bio: "",
    is_animated_text: false,
    about: "",
    views: 0,
    login_time: 0,
    banned: 0,
    ludoPoints: 0,
    billiardsPoints: 0,
    accept_photos: false,
    imageUpdatedDate: "2026-01-01T10:00:00.000Z",
    comments_count: 0,
    screenshot: false,
    time_to_end: 40 * DAY_MS,
  };
}

function freshState() {
  return {
    members: new Map(), // member id -> {profile, photos: [], pending: [], likedBy: Set}
    tokens: new Map(), // token -> the viewer's member id
    blocks: [], // {by, memberId}
    comments: new Map(), // picture key ("main" or picture id) of a member -> [{_id, userRef, creationDate, body, by}]
    gifts: [], // {from, to, amount}
    received: [], // every request of this store, in arrival order
    failure: null, // {mode, path, count}
    nextId: 1,
  };
}

// The store, created on first use so that modules loading before this one can reach it.
export function profileStore(ctx) {
  if (!ctx.state.profiles) ctx.state.profiles = freshState();
  return ctx.state.profiles;
}

export function newId(ctx, prefix) {
  const s = profileStore(ctx);
  return `${prefix}-${s.nextId++}`;
}

// A member's entry, made with default values when the member is new.
export function memberEntry(ctx, id) {
  const s = profileStore(ctx);
  if (!s.members.has(id)) s.members.set(id, { profile: defaultProfile(id), photos: [], pending: [], likedBy: new Set() });
  return s.members.get(id);
}

// The member id of whoever sent the request: the member a test tied to its token, else the token.
export function viewerOf(ctx, req) {
  const token = String(req.headers.token ?? "");
  return profileStore(ctx).tokens.get(token) ?? token;
}

export function isBlocked(ctx, by, memberId) {
  return profileStore(ctx).blocks.some((b) => b.by === by && b.memberId === memberId);
}

// The service's multipart reader: text fields in order and files with their bytes.
export async function readMultipart(req) {
  const type = String(req.headers["content-type"] ?? "");
  const out = { fields: {}, fieldOrder: [], files: [] };
  if (!type.startsWith("multipart/form-data")) return out;
  const form = await new Request("http://profiles.invalid/", {
    method: "POST",
    headers: { "content-type": type },
    body: req.rawBody,
  }).formData();
  for (const [name, value] of form.entries()) {
    if (typeof value === "string") {
      out.fields[name] = value;
      out.fieldOrder.push(name);
    } else {
      const bytes = Buffer.from(await value.arrayBuffer());
      out.files.push({ field: name, name: value.name, type: value.type, size: bytes.length });
    }
  }
  return out;
}

// Writes down a request (headers the client must send, body or multipart parts).
export function record(ctx, req, extra = {}) {
  const entry = {
    method: req.method,
    path: req.path,
    token: req.headers.token ?? null,
    room_id: req.headers.room_id ?? null,
    contentType: String(req.headers["content-type"] ?? ""),
    body: req.body ?? null,
    ...extra,
  };
  profileStore(ctx).received.push(entry);
  return entry;
}

// When a test armed a failure that matches this request, answers with it and returns true.
// Modes: "500", "timeout" (never answers), "notok" (200 with ok:false), "nonjson", "302".
export function failIfArmed(ctx, req) {
  const s = profileStore(ctx);
  const f = s.failure;
  if (!f || (f.path && !req.path.includes(f.path))) return false;
  if (--f.count <= 0) s.failure = null;
  const res = req.res;
  switch (f.mode) {
    case "500":
      res.writeHead(500, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ ok: false, error: "server error" }));
      break;
    case "timeout":
      // Holds the request open; the client's own time limit has to end it.
      break;
    case "notok":
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ ok: false, msg: { ar: "رفض الخادم الطلب", en: "The server refused" } }));
      break;
    case "nonjson":
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end("<html><body>gateway</body></html>");
      break;
    case "302":
      res.writeHead(302, { Location: "http://127.0.0.1:1/elsewhere", "Content-Type": "text/plain" });
      res.end("moved");
      break;
    default:
      res.writeHead(500, { "Content-Type": "text/plain" });
      res.end(`unknown failure mode ${f.mode}`);
  }
  return true;
}

function photoKey(imgId) {
  return imgId ? String(imgId) : "main";
}

function commentsOf(ctx, memberId, imgId) {
  const s = profileStore(ctx);
  const key = `${memberId}/${photoKey(imgId)}`;
  if (!s.comments.has(key)) s.comments.set(key, []);
  return s.comments.get(key);
}

function photoRecord(ctx, memberId, photo) {
  return { ...photo, comments_count: commentsOf(ctx, memberId, photo._id).length };
}

export function install(ctx) {
  const { HttpError, HANDLED } = ctx;
  profileStore(ctx);
  ctx.onReset(() => {
    ctx.state.profiles = freshState();
  });

  // Wraps a route so that an armed failure answers first and every request is recorded.
  const route = (method, pattern, handler) =>
    ctx.route(method, pattern, async (req) => {
      const multipart = await readMultipart(req);
      record(ctx, req, multipart.files.length || multipart.fieldOrder.length ? { multipart } : {});
      if (failIfArmed(ctx, req)) return HANDLED;
      return handler(req, multipart);
    });

  route("GET", "/public-member/:id/info", (req) => {
    const m = memberEntry(ctx, req.params.id);
    const viewer = viewerOf(ctx, req);
    return {
      ok: true,
      data: { ...m.profile, is_liked: m.likedBy.has(viewer), comments_count: commentsOf(ctx, req.params.id, null).length },
      photos: m.photos.map((p) => photoRecord(ctx, req.params.id, p)),
    };
  });

  route("GET", "/public-member/:id/like", (req) => {
    const m = memberEntry(ctx, req.params.id);
    const viewer = viewerOf(ctx, req);
    if (m.likedBy.has(viewer)) {
      return { ok: false, msg: { ar: "لقد أعجبت بهذا الملف مسبقاً", en: "You already liked this profile" } };
    }
    m.likedBy.add(viewer);
    m.profile.likes += 1;
    return { ok: true, msg: { ar: "تم الإعجاب بالملف", en: "Profile liked" }, data: { likes: m.profile.likes } };
  });

  const upload = (own) => (req, multipart) => {
    const m = memberEntry(ctx, req.params.id);
    const file = multipart.files.find((f) => f.field === "img");
    if (!file || file.size === 0) throw new HttpError(400, "img is required", { ok: false, msg: { ar: "الصورة مطلوبة" } });
    const replaced = multipart.fields._id;
    const path = `uploads/profiles/${req.params.id}/${newId(ctx, "file")}-${file.name}`;
    if (!own) {
      m.pending.push({ _id: newId(ctx, "img"), path, from: viewerOf(ctx, req) });
      return { ok: true };
    }
    if (replaced) {
      const photo = m.photos.find((p) => p._id === replaced);
      if (!photo) throw new HttpError(404, "no such picture", { ok: false });
      photo.path = path;
      return { ok: true, data: photo };
    }
    if (m.photos.length >= ALBUM_LIMIT) throw new HttpError(400, "album full", { ok: false, msg: { ar: "الألبوم ممتلئ" } });
    const photo = { _id: newId(ctx, "img"), path, creationDate: new Date().toISOString(), has_new_comments: false };
    m.photos.push(photo);
    return { ok: true, data: photo };
  };
  route("POST", "/member/:id/upload-img", upload(true));
  route("POST", "/public-member/:id/upload-img", upload(false));

  route("DELETE", "/member/:id/upload-img/:imgId", (req) => {
    const m = memberEntry(ctx, req.params.id);
    const at = m.photos.findIndex((p) => p._id === req.params.imgId);
    if (at < 0) throw new HttpError(404, "no such picture", { ok: false });
    m.photos.splice(at, 1);
    return { ok: true };
  });

  const listComments = (req) => ({ ok: true, data: commentsOf(ctx, req.params.id, req.params.imgId) });
  route("GET", "/public-member/:id/comments", listComments);
  route("GET", "/public-member/:id/comments/:imgId", listComments);

  const addComment = (req) => {
    const body = String(req.body?.body ?? "");
    if (!body) throw new HttpError(400, "empty comment", { ok: false });
    const by = viewerOf(ctx, req);
    const comment = {
      _id: newId(ctx, "cmt"),
      userRef: { _id: by, name: memberEntry(ctx, by).profile.username },
      creationDate: new Date().toISOString(),
      body,
    };
    commentsOf(ctx, req.params.id, req.params.imgId).push(comment);
    return { ok: true, data: comment };
  };
  route("POST", "/public-member/:id/comment", addComment);
  route("POST", "/public-member/:id/comment/:imgId", addComment);

  route("DELETE", "/member/:id/comment/:commentId", (req) => {
    const s = profileStore(ctx);
    for (const [key, list] of s.comments) {
      if (!key.startsWith(`${req.params.id}/`)) continue;
      const at = list.findIndex((c) => c._id === req.params.commentId);
      if (at >= 0) {
        list.splice(at, 1);
        return { ok: true };
      }
    }
    throw new HttpError(404, "no such comment", { ok: false });
  });

  route("POST", "/public-member/:id/gift", (req) => {
    const amount = req.body?.amount;
    const from = viewerOf(ctx, req);
    const to = req.params.id;
    if (!Number.isInteger(amount) || amount <= 0) return { ok: false, msg: { ar: "اكتب عدد نقاط صحيح", en: "Enter a valid points amount" } };
    if (from === to) return { ok: false, msg: { ar: "لا يمكنك إهداء نفسك", en: "You cannot gift yourself" } };
    const sender = memberEntry(ctx, from).profile;
    const receiver = memberEntry(ctx, to).profile;
    if (sender.likes < amount) return { ok: false, msg: { ar: "رصيد الإعجابات غير كاف", en: "Your likes balance is not enough" } };
    sender.likes -= amount;
    receiver.likes += amount;
    profileStore(ctx).gifts.push({ from, to, amount });
    return {
      ok: true,
      msg: { ar: "تم إرسال الهدية بنجاح", en: "Gift sent successfully" },
      data: {
        sender_likes: sender.likes,
        sender_like_level: sender.like_level,
        receiver_likes: receiver.likes,
        receiver_like_level: receiver.like_level,
      },
    };
  });

  // Test control. A member: {id, profile?: {...fields}, photos?: [...], photoCount?}.
  ctx.route("POST", "/__test/profiles/member", (req) => {
    const b = req.body ?? {};
    if (typeof b.id !== "string" || !b.id) throw new HttpError(400, `"id" must be a text`);
    const m = memberEntry(ctx, b.id);
    Object.assign(m.profile, b.profile ?? {});
    if (Array.isArray(b.photos)) m.photos = b.photos.map((p) => ({ has_new_comments: false, creationDate: "2026-02-03T04:05:06.000Z", ...p }));
    if (Number.isInteger(b.photoCount)) {
      m.photos = Array.from({ length: b.photoCount }, (_, i) => ({
        _id: `img-${b.id}-${i + 1}`,
        path: `uploads/profiles/${b.id}/${i + 1}.png`,
        creationDate: "2026-02-03T04:05:06.000Z",
        has_new_comments: false,
      }));
    }
    if (Array.isArray(b.likedBy)) m.likedBy = new Set(b.likedBy);
    return { ok: true };
  });

  // {token, memberId}: the member whose requests carry that token.
  ctx.route("POST", "/__test/profiles/token", (req) => {
    const b = req.body ?? {};
    profileStore(ctx).tokens.set(String(b.token ?? ""), String(b.memberId ?? ""));
    return { ok: true };
  });

  // {memberId, imgId?, comments: [...]}: the comments a picture starts with.
  ctx.route("POST", "/__test/profiles/comments", (req) => {
    const b = req.body ?? {};
    const list = commentsOf(ctx, String(b.memberId ?? ""), b.imgId ?? null);
    list.splice(0, list.length, ...(b.comments ?? []));
    return { ok: true };
  });

  // {mode, path?, count?}: the next matching request(s) fail that way. {mode: null} disarms.
  ctx.route("POST", "/__test/profiles/fail", (req) => {
    const b = req.body ?? {};
    const s = profileStore(ctx);
    s.failure = b.mode ? { mode: String(b.mode), path: b.path ? String(b.path) : "", count: Number.isInteger(b.count) ? b.count : 1 } : null;
    return { ok: true };
  });

  ctx.route("GET", "/__test/profiles", () => {
    const s = profileStore(ctx);
    const members = {};
    for (const [id, m] of s.members) {
      members[id] = { profile: m.profile, photos: m.photos, pending: m.pending, likedBy: [...m.likedBy] };
    }
    return { members, received: s.received, gifts: s.gifts, blocks: s.blocks, comments: Object.fromEntries(s.comments) };
  });
}
