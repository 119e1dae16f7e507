// Music, YouTube and streaming tracks shared with a room, as the service relays them. The room's
// shared record lives here, one for the public room and one for the meeting; every change goes to
// everybody in that room, the sharer included:
//
// | client event | answer to the room |
// |---|---|
// | "share-music" {link, playbackMode} | "music-shared" {link: {link, userId, paused: false, startTime: now, pausePosition: 0, playbackMode}}; an empty link: {link: null} |
// | "pause-music" {pausePosition, paused} | "music-paused" with the record, now paused or running again from pausePosition at startTime now |
// | "share-youtube-link" {link, isAudioOnly} | "youtube-link-shared" {link: {link, userId, paused: false, isAudioOnly, startedAt: now}}; an empty link: {link: null} |
// | "pause-youtube" {isAudioOnly} | "youtube-paused" with the record, paused flipped; pausePosition (seconds) kept while paused |
// | "spotify-track-shared" {track} | "spotify-track-shared" {track} |
// | "release-mic" by the music's owner | "mic-off" {userId} and the music record dropped |
//
// A music file uploaded through POST /chat/upload-music (lib/chat_rest.mjs answers it) is kept and
// served back under GET /uploads/music/<name>, with byte ranges, so that players can seek in it.
//
// | request | effect |
// |---|---|
// | GET /__test/share/music | `{room: record or null, meeting: record or null, youtube: {...}, uploads: [{path, size}], events: [{event, payload, isMeeting}]}` |
// | POST /__test/share/music/emit {event, payload, meeting?} | sends that event to the room as the server would |

const PATH = "/socket.io";

const TYPES = { ".mp3": "audio/mpeg", ".m4a": "audio/mp4", ".wav": "audio/wav", ".aac": "audio/aac",
  ".ogg": "audio/ogg", ".opus": "audio/ogg", ".flac": "audio/flac", ".webm": "video/webm" };

function typeOf(name) {
  const dot = name.lastIndexOf(".");
  return TYPES[dot >= 0 ? name.slice(dot).toLowerCase() : ""] ?? "application/octet-stream";
}

async function musicFile(req) {
  const form = await new Request("http://music.invalid/", {
    method: "POST",
    headers: { "content-type": String(req.headers["content-type"]) },
    body: req.rawBody,
  }).formData();
  const value = form.get("music");
  if (!value || typeof value === "string") return null;
  return { name: value.name, bytes: Buffer.from(await value.arrayBuffer()) };
}

export function install(ctx) {
  const io = ctx.ioFor(PATH);
  const fresh = () => ({ music: { room: null, meeting: null }, youtube: { room: null, meeting: null }, files: new Map(), events: [] });
  const state = (ctx.state.shareMusic = fresh());
  ctx.onReset(() => Object.assign(state, fresh()));

  const room = () => ctx.state.room;
  const entryOf = (socket) => {
    const e = room()?.entries.get(socket.id);
    return e && e.status === "started" && e.user ? e : null;
  };
  const roomIdOf = (isMeeting) => (isMeeting ? room().fixture.meeting._id : room().fixture.room._id);
  const slot = (isMeeting) => (isMeeting ? "meeting" : "room");

  function toRoom(isMeeting, event, payload) {
    state.events.push({ event, payload, isMeeting });
    io.to(roomIdOf(isMeeting)).emit(event, payload);
  }

  // The music upload: lib/chat_rest.mjs records and answers it; the file is kept after a 200.
  const upload = ctx.routers.rest.routes.find((r) => r.method === "POST" && r.pattern === "/chat/upload-music");
  if (upload) {
    const answer = upload.handler;
    upload.handler = async (req) => {
      const file = String(req.headers["content-type"] ?? "").startsWith("multipart/form-data")
        ? await musicFile(req).catch(() => null)
        : null;
      const result = await answer(req);
      if (file && req.res.statusCode === 200)
        state.files.set(`/uploads/music/${file.name}`, { bytes: file.bytes, type: typeOf(file.name) });
      return result;
    };
  }

  io.on("connection", (socket) => {
    if ((socket.handshake.query ?? {}).roomId === undefined) return;
    const on = (event, handler) =>
      socket.on(event, (payload) => {
        const entry = entryOf(socket);
        if (entry) handler(entry, payload !== null && typeof payload === "object" ? payload : {});
      });

    on("share-music", (entry, p) => {
      const key = slot(entry.isMeeting);
      if (typeof p.link !== "string" || p.link === "") {
        state.music[key] = null;
        toRoom(entry.isMeeting, "music-shared", { link: null });
        return;
      }
      state.music[key] = {
        link: p.link, userId: entry.user._id, paused: false, startTime: Date.now(), pausePosition: 0,
        playbackMode: typeof p.playbackMode === "string" ? p.playbackMode : "single",
      };
      toRoom(entry.isMeeting, "music-shared", { link: state.music[key] });
    });

    on("pause-music", (entry, p) => {
      const record = state.music[slot(entry.isMeeting)];
      // Only the owner drives the shared music.
      if (!record || record.userId !== entry.user._id) return;
      record.paused = p.paused === true;
      record.pausePosition = Number.isInteger(p.pausePosition) ? p.pausePosition : record.pausePosition;
      record.startTime = Date.now();
      toRoom(entry.isMeeting, "music-paused", { link: record });
    });

    on("share-youtube-link", (entry, p) => {
      const key = slot(entry.isMeeting);
      const event = entry.isMeeting ? "meeting-youtube-link-shared" : "youtube-link-shared";
      if (typeof p.link !== "string" || p.link === "") {
        state.youtube[key] = null;
        toRoom(entry.isMeeting, event, { link: null });
        return;
      }
      state.youtube[key] = { link: p.link, userId: entry.user._id, paused: false, isAudioOnly: p.isAudioOnly === true, startedAt: Date.now() };
      toRoom(entry.isMeeting, event, { link: state.youtube[key] });
    });

    on("pause-youtube", (entry) => {
      const record = state.youtube[slot(entry.isMeeting)];
      if (!record || record.userId !== entry.user._id) return;
      if (record.paused) {
        // Running again from where it stopped.
        record.startedAt = Date.now() - Math.round((record.pausePosition ?? 0) * 1000);
        delete record.pausePosition;
        record.paused = false;
      } else {
        record.pausePosition = (Date.now() - record.startedAt) / 1000;
        record.paused = true;
      }
      toRoom(entry.isMeeting, entry.isMeeting ? "meeting-youtube-paused" : "youtube-paused", { link: record });
    });

    on("spotify-track-shared", (entry, p) => {
      toRoom(entry.isMeeting, entry.isMeeting ? "meeting-spotify-track-shared" : "spotify-track-shared", { track: p.track ?? null });
    });

    on("release-mic", (entry) => {
      const key = slot(entry.isMeeting);
      if (state.music[key]?.userId !== entry.user._id) return;
      state.music[key] = null;
      toRoom(entry.isMeeting, "mic-off", { userId: entry.user._id });
    });
  });

  ctx.route("GET", "/uploads/music/:name", (req) => {
    const kept = state.files.get(decodeURIComponent(req.path));
    if (!kept) throw new ctx.HttpError(404, "no such file");
    const size = kept.bytes.length;
    const range = /^bytes=(\d*)-(\d*)$/.exec(String(req.headers.range ?? ""));
    if (range && (range[1] !== "" || range[2] !== "")) {
      const start = range[1] === "" ? Math.max(0, size - Number(range[2])) : Number(range[1]);
      const end = range[1] !== "" && range[2] !== "" ? Math.min(Number(range[2]), size - 1) : size - 1;
      if (start >= size || start > end) {
        req.res.writeHead(416, { "Content-Range": `bytes */${size}` });
        req.res.end();
        return ctx.HANDLED;
      }
      req.res.writeHead(206, { "Content-Type": kept.type, "Content-Length": end - start + 1,
        "Content-Range": `bytes ${start}-${end}/${size}`, "Accept-Ranges": "bytes" });
      req.res.end(kept.bytes.subarray(start, end + 1));
      return ctx.HANDLED;
    }
    req.res.writeHead(200, { "Content-Type": kept.type, "Content-Length": size, "Accept-Ranges": "bytes" });
    req.res.end(kept.bytes);
    return ctx.HANDLED;
  });

  ctx.route("GET", "/__test/share/music", () => ({
    room: state.music.room, meeting: state.music.meeting, youtube: state.youtube,
    uploads: [...state.files.entries()].map(([path, f]) => ({ path, size: f.bytes.length })),
    events: state.events,
  }));
  ctx.route("POST", "/__test/share/music/emit", (req) => {
    const body = req.body ?? {};
    if (typeof body.event !== "string") throw new ctx.HttpError(400, "event missing");
    toRoom(body.meeting === true, body.event, body.payload ?? null);
    return { sent: true };
  });
}
