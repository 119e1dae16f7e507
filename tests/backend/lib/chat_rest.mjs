// The chat's REST endpoints: room information and settings, user information, the meeting
// password, supervisor commands, picture and music uploads, the emoji catalogue and private chats.
// Answers come from fixtures/chat_*.json; tests script other answers (status, body, delay, silence)
// and read what arrived through /__test/chat/.

// name, method, path pattern, the headers the endpoint insists on, the default answer.
const OPERATIONS = [
  ["room-info", "GET", "/room_admin/:roomId/info", ["token"], (ctx) => ctx.fixture("chat_room_details")],
  ["user-info", "GET", "/room_admin/:roomId/users/:userKey", ["token", "room_id"], (ctx) => ctx.fixture("chat_user_info")],
  ["room-update", "POST", "/room_admin/:roomId/update", ["token"], () => ({ ok: true, msg: "room updated" })],
  ["meeting-password", "PUT", "/room_admin/:roomId/change-meeting-password", ["token"], () => ({ ok: true })],
  ["room-cmd", "POST", "/room_cmd/:roomId/:type", ["token"], () => ({ ok: true })],
  ["send-img", "POST", "/chat/send-img", ["token", "chat_id"], (ctx, entry) => imgAnswer(entry)],
  ["upload-music", "POST", "/chat/upload-music", ["token", "x-upload-diagnostics-id"], (ctx, entry) => musicAnswer(entry)],
  ["emojis", "GET", "/admin/emojis", [], (ctx) => ctx.fixture("chat_emojis")],
  ["private-chat-create", "POST", "/private-chat/create", ["token", "room_id"], (ctx, entry) => createdChat(ctx, entry)],
  ["private-chat-all", "GET", "/private-chat/all/:roomId", ["token"], (ctx) => ctx.fixture("chat_private_chats")],
  ["private-chat-msgs", "GET", "/private-chat/get-msgs/:chatKey", ["token", "room_id"],
    (ctx, entry) => (String(entry.params.chatKey).startsWith(MADE_CHAT) ? { ok: true, msgs: [] } : ctx.fixture("chat_private_msgs"))],
  ["private-chat-delete", "DELETE", "/private-chat/delete/:chatKey", ["token", "room_id"], () => ({ ok: true, msg: "chat deleted" })],
];

// Keys of the chats made here between two members of the room; they start without messages.
const MADE_CHAT = "chat-made-";

// A new chat between the caller and the member it names ("to"), when both are in the room;
// otherwise the fixture's chat.
function createdChat(ctx, entry) {
  const fallback = ctx.fixture("chat_private_chat_created");
  const room = ctx.state.room;
  const to = entry.body?.to;
  if (!room || typeof to !== "string") return fallback;
  const entered = [...room.entries.values()].map((e) => e.user).filter(Boolean);
  const me = entered.find((u) => u.token === entry.headers.token);
  const members = [...(room.fixture.users ?? []), ...Object.values(ctx.state.roomPlay?.users ?? {}), ...entered];
  const partner = members.find((u) => u._id === to);
  if (!me || !partner) return fallback;
  const ref = (u) => ({ _id: u._id, username: u.username, type: u.type ?? 0, strong: u.strong ?? 0, img: u.img ?? "" });
  const key = MADE_CHAT + [me._id, partner._id].sort().join("-");
  return {
    ok: true,
    chat: {
      _id: `pc-${key}`, roomRef: room.fixture.room._id, key, newMsgs: 0,
      isUser1Deleted: false, isUser2Deleted: false, user1Ref: ref(me), user2Ref: ref(partner), last: null,
    },
  };
}

const RECORDED_HEADERS = ["token", "room_id", "chat_id", "x-upload-diagnostics-id", "content-type"];
// Uploaded files larger than this are recorded by size only.
const MAX_RECORDED_FILE = 64 * 1024;

// The stored picture's path, as a JSON text.
function imgAnswer(entry) {
  const file = entry.files.find((f) => f.field === "img");
  return { json: `uploads/chat/${file?.name ?? "unnamed"}` };
}

function musicAnswer(entry) {
  const file = entry.files.find((f) => f.field === "music");
  return { ok: true, data: `uploads/music/${file?.name ?? "unnamed"}` };
}

async function readMultipart(req, entry) {
  // The platform's own multipart reader (undici's Request.formData).
  const form = await new Request("http://chat.invalid/", {
    method: "POST",
    headers: { "content-type": String(req.headers["content-type"]) },
    body: req.rawBody,
  }).formData();
  entry.fields = {};
  entry.fieldOrder = [];
  entry.files = [];
  for (const [name, value] of form.entries()) {
    entry.fieldOrder.push(name);
    if (typeof value === "string") {
      entry.fields[name] = value;
    } else {
      const bytes = Buffer.from(await value.arrayBuffer());
      const file = { field: name, name: value.name, type: value.type, size: bytes.length };
      if (bytes.length <= MAX_RECORDED_FILE) file.base64 = bytes.toString("base64");
      entry.files.push(file);
    }
  }
}

function writeAnswer(res, status, statusText, body, headers) {
  if (res.writableEnded || res.destroyed) return;
  let data;
  let type;
  if (body === undefined || body === null) {
    data = "";
    type = "text/plain; charset=utf-8";
  } else if (typeof body === "object" && "json" in body && Object.keys(body).length === 1) {
    // {json: value}: any JSON value, a bare text included.
    data = JSON.stringify(body.json);
    type = "application/json";
  } else if (typeof body === "object" && "text" in body && Object.keys(body).length === 1) {
    data = String(body.text);
    type = "text/plain; charset=utf-8";
  } else {
    data = JSON.stringify(body);
    type = "application/json";
  }
  const all = { "Content-Type": type, "Content-Length": Buffer.byteLength(data), ...headers };
  if (statusText) res.writeHead(status, statusText, all);
  else res.writeHead(status, all);
  res.end(data);
}

export function install(ctx) {
  const { HttpError, HANDLED } = ctx;
  const names = new Set(OPERATIONS.map(([name]) => name));
  const state = (ctx.state.chatRest = { received: [], scripts: new Map(), pending: new Set(), seq: 0 });
  ctx.onReset(() => {
    state.received = [];
    state.scripts.clear();
    for (const res of state.pending) res.destroy();
    state.pending.clear();
  });

  for (const [name, method, pattern, required, answer] of OPERATIONS) {
    ctx.route(method, pattern, async (req) => {
      const entry = {
        seq: ++state.seq,
        operation: name,
        method: req.method,
        rawPath: req.req.url,
        params: req.params,
        headers: Object.fromEntries(RECORDED_HEADERS.filter((h) => h in req.headers).map((h) => [h, req.headers[h]])),
        body: req.body ?? null,
        rawBody: req.body === undefined && !String(req.headers["content-type"] ?? "").startsWith("multipart/")
          ? req.rawBody.toString("utf8")
          : null,
        files: [],
      };
      if (String(req.headers["content-type"] ?? "").startsWith("multipart/form-data")) await readMultipart(req, entry);
      state.received.push(entry);

      const missing = required.filter((h) => typeof req.headers[h] !== "string" || req.headers[h] === "");
      if (missing.length > 0) {
        return ctx.reply(401, { ok: false, msg: `missing header ${missing.join(", ")}` });
      }

      const script = state.scripts.get(name);
      if (script && script.times !== undefined && --script.times <= 0) state.scripts.delete(name);
      const res = req.res;
      if (script?.silent) {
        // Never answers; the client has to give up by itself.
        state.pending.add(res);
        res.on("close", () => state.pending.delete(res));
        return HANDLED;
      }
      if (script?.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, script.delayMs));
      if (script && script.status !== undefined) {
        writeAnswer(res, script.status, script.statusText, script.body, script.headers ?? {});
      } else {
        writeAnswer(res, 200, undefined, answer(ctx, entry), {});
      }
      return HANDLED;
    });
  }

  // GET ?operation=name: what the endpoints received, oldest first.
  ctx.route("GET", "/__test/chat/received", (req) => {
    const op = req.query.get("operation");
    return { received: op ? state.received.filter((e) => e.operation === op) : state.received };
  });

  ctx.route("DELETE", "/__test/chat/received", () => {
    state.received = [];
    return { ok: true };
  });

  // {operation, status?, statusText?, body?, headers?, delayMs?, silent?, times?}: how that endpoint
  // answers from now on (only the next `times` requests when given). Without status the normal
  // answer is sent after delayMs. body {json: v} sends any JSON value, {text: t} plain text.
  ctx.route("POST", "/__test/chat/answer", (req) => {
    const b = req.body ?? {};
    if (!names.has(b.operation)) throw new HttpError(400, `unknown operation ${b.operation}; one of ${[...names].join(", ")}`);
    if (b.status !== undefined && !Number.isInteger(b.status)) throw new HttpError(400, `"status" must be an integer`);
    state.scripts.set(b.operation, {
      status: b.status,
      statusText: typeof b.statusText === "string" ? b.statusText : undefined,
      body: b.body,
      headers: b.headers,
      delayMs: Number.isInteger(b.delayMs) ? b.delayMs : 0,
      silent: b.silent === true,
      times: Number.isInteger(b.times) && b.times > 0 ? b.times : undefined,
    });
    return { ok: true };
  });

  ctx.route("DELETE", "/__test/chat/answer", () => {
    state.scripts.clear();
    return { ok: true };
  });
}
