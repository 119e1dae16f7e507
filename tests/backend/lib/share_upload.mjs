// Pictures and voice notes shared in a room, as the service handles them: a picture uploaded
// through POST /chat/send-img (lib/chat_rest.mjs answers it) is kept and, once answered 200, sent to
// the room as an "img" message under the main-chat id (a private picture goes to the chat's two
// members as "new-private-msg"); "send-voice-private" {key, file: [bytes], style, tempId} is kept
// as an .m4a and sent to both members of the private chat as a "voice" message. Kept files are
// served back under GET /uploads/...
//
// | request | effect |
// |---|---|
// | GET /__test/share/files | `{files: [{path, size, type}]}` |
// | GET /__test/share/voice | `{received: [{key, tempId, style, size, path, socket}]}` |

const PATH = "/socket.io";

const TYPES = { ".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".gif": "image/gif",
  ".webp": "image/webp", ".bmp": "image/bmp", ".m4a": "audio/mp4" };

function typeOf(name) {
  const dot = name.lastIndexOf(".");
  return TYPES[dot >= 0 ? name.slice(dot).toLowerCase() : ""] ?? "application/octet-stream";
}

async function multipart(req) {
  const form = await new Request("http://share.invalid/", {
    method: "POST",
    headers: { "content-type": String(req.headers["content-type"]) },
    body: req.rawBody,
  }).formData();
  const fields = {};
  let file = null;
  for (const [name, value] of form.entries()) {
    if (typeof value === "string") fields[name] = value;
    else if (name === "img") file = { name: value.name, bytes: Buffer.from(await value.arrayBuffer()) };
  }
  return { fields, file };
}

export function install(ctx) {
  const io = ctx.ioFor(PATH);
  const state = (ctx.state.shareUpload = { files: new Map(), voice: [], seq: 0 });
  ctx.onReset(() => {
    state.files.clear();
    state.voice = [];
    state.seq = 0;
  });

  const room = () => ctx.state.room;
  const startedEntries = () => [...(room()?.entries.values() ?? [])].filter((e) => e.status === "started" && e.user);
  const entryByToken = (token) => startedEntries().find((e) => e.user.token === token);
  // The two members of a private chat: the room's entries whose id the chat key names.
  const membersOf = (chatKey) => startedEntries().filter((e) => String(chatKey).includes(e.user._id));
  const userRef = (u) => ({ _id: u._id, username: u.username, type: u.type ?? 0, strong: u.strong ?? 0, img: u.img ?? "" });

  function sendPrivate(chatKey, sender, body) {
    const members = membersOf(chatKey);
    const others = members.filter((e) => e.user._id !== sender._id);
    const partner = others[0]?.user ?? { _id: "", username: "" };
    const id = `pm-share-${++state.seq}`;
    const message = { _id: id, chatRef: `pc-${chatKey}`, userRef: sender._id, body: { key: id, ...body, user: userRef(sender) } };
    const chat = { _id: `pc-${chatKey}`, key: chatKey, newMsgs: 0, user1Ref: userRef(sender), user2Ref: userRef(partner) };
    for (const e of members) e.socket.emit("new-private-msg", { chat, msg: message });
  }

  // The picture upload: lib/chat_rest.mjs records and answers it; the kept copy and the room
  // message come after its answer, and only for a 200.
  const upload = ctx.routers.rest.routes.find((r) => r.method === "POST" && r.pattern === "/chat/send-img");
  if (upload) {
    const answer = upload.handler;
    upload.handler = async (req) => {
      const parsed = String(req.headers["content-type"] ?? "").startsWith("multipart/form-data")
        ? await multipart(req).catch(() => null)
        : null;
      const result = await answer(req);
      if (!parsed?.file || req.res.statusCode !== 200) return result;
      const { fields, file } = parsed;
      const path = `uploads/chat/${file.name}`;
      state.files.set(`/${path}`, { bytes: file.bytes, type: typeOf(file.name) });
      const sender = entryByToken(req.headers.token);
      if (!sender) return result;
      const body = { type: "img", msg: path, style: fields.style ?? "", key: fields.key ?? "" };
      if (fields.is_private === "1") {
        sendPrivate(fields.chat_id, sender.user, body);
      } else {
        const r = sender.isMeeting ? room().fixture.meeting : room().fixture.room;
        const message = { ...body, _id: fields.key, chat: r.mainChat, clientId: null, user: { ...sender.user } };
        delete message.user.token;
        ctx.state.roomMessages?.stored.push(message);
        io.to(r._id).emit(r.mainChat, message);
      }
      return result;
    };
  }

  io.on("connection", (socket) => {
    if ((socket.handshake.query ?? {}).roomId === undefined) return;
    socket.on("send-voice-private", (payload) => {
      const entry = room()?.entries.get(socket.id);
      if (!entry || entry.status !== "started" || !entry.user || payload === null || typeof payload !== "object") return;
      const bytes = Array.isArray(payload.file) ? Buffer.from(payload.file.map((b) => Number(b) & 0xff)) : Buffer.alloc(0);
      const path = `uploads/voice_notes/voice-${++state.seq}.m4a`;
      state.files.set(`/${path}`, { bytes, type: "audio/mp4" });
      state.voice.push({ key: payload.key, tempId: payload.tempId, style: payload.style, size: bytes.length, path, socket: socket.id });
      if (typeof payload.key === "string" && payload.key !== "")
        sendPrivate(payload.key, entry.user, { type: "voice", msg: path, style: payload.style ?? "" });
    });
  });

  ctx.route("GET", "/uploads/chat/:name", (req) => served(req));
  ctx.route("GET", "/uploads/voice_notes/:name", (req) => served(req));
  function served(req) {
    const kept = state.files.get(decodeURIComponent(req.path));
    if (!kept) throw new ctx.HttpError(404, "no such file");
    req.res.writeHead(200, { "Content-Type": kept.type, "Content-Length": kept.bytes.length });
    req.res.end(kept.bytes);
    return ctx.HANDLED;
  }

  ctx.route("GET", "/__test/share/files", () => ({
    files: [...state.files.entries()].map(([path, f]) => ({ path, size: f.bytes.length, type: f.type })),
  }));
  ctx.route("GET", "/__test/share/voice", () => ({ received: state.voice }));
}
