#!/usr/bin/env node
// Walks the meeting flows of the test backend with plain Socket.IO clients (Engine.IO 4 /
// Socket.IO 5 text frames over the `ws` package) and asserts what each member receives: the
// meeting password and its change, an invitation, the meeting's own members and notices, public
// and private messages, the meeting's microphone lists, the lock with its waiting list, stop, kick
// and ban, "error" for an entry without a public room, and the explicit leave.
//
//   node tools/meeting_check.mjs          (starts its own backend; exit code 0 when all pass)

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import WebSocket from "ws";

const here = path.dirname(fileURLToPath(import.meta.url));
const WAIT_MS = 5000;

// --- the backend ---

async function startBackend() {
  const child = spawn(process.execPath, [path.join(here, "..", "server.mjs"), "--port", "0", "--log-port", "0"], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const line = await new Promise((resolve, reject) => {
    const rl = readline.createInterface({ input: child.stdout });
    rl.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`backend exited with ${code}`)));
  });
  return { child, rest: JSON.parse(line).rest };
}

let REST = 0;
async function http(method, urlPath, body, headers = {}) {
  const res = await fetch(`http://127.0.0.1:${REST}${urlPath}`, {
    method,
    headers: { "Content-Type": "application/json", ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}
const control = async (method, urlPath, body) => (await http(method, urlPath, body)).body;

// --- a small Socket.IO client ---

class Client {
  constructor(label) {
    this.label = label;
    this.events = []; // {event, args}
    this.waiters = [];
    this.acks = new Map();
    this.ackSeq = 0;
    this.closed = false;
  }

  open(query) {
    const qs = new URLSearchParams({ EIO: "4", transport: "websocket", ...query }).toString();
    this.ws = new WebSocket(`ws://127.0.0.1:${REST}/socket.io/?${qs}`);
    this.ws.on("message", (data) => this.frame(String(data)));
    this.ws.on("close", () => {
      this.closed = true;
      this.push("__closed", []);
    });
    return this.waitFor("__connected");
  }

  frame(text) {
    if (text[0] === "0") return this.ws.send("40"); // Engine.IO open → Socket.IO connect
    if (text === "2") return this.ws.send("3"); // ping → pong
    if (text[0] !== "4") return;
    const kind = text[1];
    const rest = text.slice(2);
    if (kind === "0") return this.push("__connected", [JSON.parse(rest)]);
    if (kind === "1") return this.push("__disconnected", []);
    if (kind === "4") return this.push("__connect_error", [JSON.parse(rest)]);
    const open = rest.indexOf("[");
    const id = rest.slice(0, open);
    const args = JSON.parse(rest.slice(open));
    if (kind === "2") return this.push(args[0], args.slice(1));
    if (kind === "3") {
      const resolve = this.acks.get(Number(id));
      this.acks.delete(Number(id));
      if (resolve) resolve(args);
    }
  }

  push(event, args) {
    this.events.push({ event, args });
    for (const w of [...this.waiters]) {
      if (w.event === event && w.pred(args)) {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        w.resolve(args);
      }
    }
  }

  // Resolves with the args of the first event of that name (already received or coming) that
  // passes pred.
  waitFor(event, pred = () => true, ms = WAIT_MS) {
    const seen = this.events.find((e) => e.event === event && pred(e.args));
    if (seen) return Promise.resolve(seen.args);
    return new Promise((resolve, reject) => {
      const w = { event, pred, resolve };
      this.waiters.push(w);
      setTimeout(() => {
        if (!this.waiters.includes(w)) return;
        this.waiters.splice(this.waiters.indexOf(w), 1);
        reject(new Error(`${this.label}: no "${event}" within ${ms} ms; got ${this.events.map((e) => e.event).join(", ")}`));
      }, ms);
    });
  }

  count(event, pred = () => true) {
    return this.events.filter((e) => e.event === event && pred(e.args)).length;
  }

  emit(event, ...args) {
    this.ws.send("42" + JSON.stringify([event, ...args]));
  }

  emitWithAck(event, ...args) {
    const id = this.ackSeq++;
    this.ws.send(`42${id}` + JSON.stringify([event, ...args]));
    return new Promise((resolve, reject) => {
      this.acks.set(id, resolve);
      setTimeout(() => reject(new Error(`${this.label}: no acknowledgement of "${event}"`)), WAIT_MS);
    });
  }

  close() {
    if (!this.closed) this.ws.close();
  }
}

const clients = [];
async function enter(label, query) {
  const c = new Client(label);
  clients.push(c);
  await c.open(query);
  return c;
}
const publicQuery = (name, key) => ({ name, icon: "", roomName: "room", roomId: "room-1", status: "0", device: "d", key, rp: "", os: "d" });
const meetingQuery = (name, key, mp = "") => ({
  name, icon: "", img: "", url: "", soundUrl: "", roomName: "غرفة الاجتماعات الخاصة", roomId: "meeting-1",
  status: "0", key, device: "d", rp: "", fp: "", member_id: "", ps: "1", mp, inv: "0", version: "", os: "d",
});
const started = async (c) => (await c.waitFor("started"))[0];
const notice = (c, type, pred = () => true) =>
  c.waitFor("meeting-1", (a) => a[0]?.type === type && pred(a[0].data ?? {})).then((a) => a[0]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- the flows ---

const checks = [];
const check = (name, fn) => checks.push({ name, fn });

let ali, bea, aliM, beaM;
let aliUser, beaUser;

check("public entries start in the room", async () => {
  ali = await enter("ali", publicQuery("Ali", "key-ali"));
  bea = await enter("bea", publicQuery("Bea", "key-bea"));
  aliUser = (await started(ali)).user;
  beaUser = (await started(bea)).user;
  assert.notEqual(aliUser._id, beaUser._id);
});

check("the meeting password is changed over REST and then required", async () => {
  const res = await http("PUT", "/room_admin/meeting-1/change-meeting-password", { password: "pw-1", roomId: "meeting-1" }, { token: aliUser.token });
  assert.equal(res.status, 200);
  const m = await control("GET", "/__test/meetings");
  assert.equal(m.password.set, true);
  assert.deepEqual(m.password.changes, [{ roomId: "meeting-1", length: 4 }]);
  const wrong = await enter("bea-wrong", meetingQuery("Bea", "key-bea", "nope"));
  const [rejected] = await wrong.waitFor("rejected");
  assert.equal(rejected.message.msg_en, "Wrong password");
  wrong.close();
});

check("the right password starts the meeting with its own members and lists", async () => {
  aliM = await enter("ali-meeting", meetingQuery("Ali", "key-ali", "pw-1"));
  const s = await started(aliM);
  assert.equal(s.room._id, "meeting-1");
  assert.deepEqual(s.users.map((u) => u.username), ["Ali"]);
  assert.deepEqual(s.speakers, []);
  assert.deepEqual(s.micQueue, []);
  assert.deepEqual(s.waiting_users, []);
});

check("an invitation lets a member in without the password", async () => {
  ali.emit("invite-meeting", { user_id: beaUser._id });
  const [invited] = await bea.waitFor("invited_to_meeting");
  assert.equal(invited.from, "Ali");
  bea.emit("invite-response", { msg: "1" });
  beaM = await enter("bea-meeting", meetingQuery("Bea", "key-bea", ""));
  const s = await started(beaM);
  assert.deepEqual(s.users.map((u) => u.username).sort(), ["Ali", "Bea"]);
  const joined = await notice(aliM, "new-user");
  assert.equal(joined.data._id, s.user._id);
  // The invitation was used up.
  const m = await control("GET", "/__test/meetings");
  assert.deepEqual(m.invitations, []);
  assert.deepEqual(m.responses.map((r) => r.payload), [{ msg: "1" }]);
});

check("public messages of the meeting stay in the meeting", async () => {
  const me = (await started(beaM)).user;
  const ack = await beaM.emitWithAck("send-msg", { type: "msg", msg: "hello meeting", clientId: "local_1_x", token: me.token, user: me });
  assert.equal(ack[0].ok, true);
  const [echo] = await aliM.waitFor("chat-meeting-1");
  assert.equal(echo.msg, "hello meeting");
  assert.equal(echo.chat, "chat-meeting-1");
  assert.equal(echo.user._id, me._id);
  assert.equal(echo.token, undefined);
  await beaM.waitFor("chat-meeting-1", (a) => a[0].clientId === "local_1_x");
  await sleep(100);
  assert.equal(ali.count("chat-main-1") + bea.count("chat-main-1"), 0);
});

check("private messages reach the partner and come back to the sender", async () => {
  const beaId = (await started(beaM)).user._id;
  const aliId = (await started(aliM)).user._id;
  const key = `chat-made-${[aliId, beaId].sort().join("-")}`;
  const ack = await aliM.emitWithAck("send-msg-private", { type: "msg", msg: "just you", key, clientId: "local_2_a" });
  assert.equal(ack[0].ok, true);
  const [got] = await beaM.waitFor("new-private-msg");
  assert.equal(got.chat.key, key);
  assert.equal(got.msg.userRef, aliId);
  assert.equal(got.msg.body.msg, "just you");
  assert.equal(got.msg.body.clientId, "local_2_a");
  await aliM.waitFor("new-private-msg", (a) => a[0].msg._id === got.msg._id);
  assert.equal(bea.count("new-private-msg"), 0);
});

check("the meeting has its own speaker list", async () => {
  const aliId = (await started(aliM)).user._id;
  aliM.emit("request-mic", { userId: aliId });
  const [speakers] = await beaM.waitFor("update-speakers", (a) => a[0].includes(aliId));
  assert.deepEqual(speakers, [aliId]);
  const meetingMic = await control("GET", "/__test/room/mic?meeting=true");
  assert.deepEqual(meetingMic.speakers, [aliId]);
  const publicMic = await control("GET", "/__test/room/mic");
  assert.ok(!publicMic.speakers.includes(aliId));
  assert.equal(bea.count("update-speakers"), 0);
});

check("a shared video reaches the meeting under both names", async () => {
  aliM.emit("share-youtube-link", { link: "https://video.test/watch?v=abc" });
  const [shared] = await beaM.waitFor("youtube-link-shared");
  assert.equal(shared.link.link, "https://video.test/watch?v=abc");
  await beaM.waitFor("meeting-youtube-link-shared");
});

let cem, cemM, cemUser;
check("a locked meeting keeps a newcomer waiting until a member accepts", async () => {
  await control("POST", "/__test/meetings/config", { locked: true });
  cem = await enter("cem", publicQuery("Cem", "key-cem"));
  await started(cem);
  cemM = await enter("cem-meeting", meetingQuery("Cem", "key-cem", "pw-1"));
  const [wait] = await cemM.waitFor("room-wait");
  assert.equal(wait.room._id, "meeting-1");
  const [knock] = await aliM.waitFor("knock-room");
  assert.equal(knock.data.username, "Cem");
  aliM.emit("accept-waiting", { user: knock.data._id });
  cemUser = (await started(cemM)).user;
  assert.equal(cemUser._id, knock.data._id);
  const responded = await notice(beaM, "responded-waiting");
  assert.equal(responded.data._id, knock.data._id);
});

check("a refused newcomer is rejected", async () => {
  const dan = await enter("dan-meeting", meetingQuery("Dan", "key-dan", "pw-1"));
  await dan.waitFor("room-wait");
  const [knock] = await aliM.waitFor("knock-room", (a) => a[0].data.username === "Dan");
  aliM.emit("reject-waiting", { user: knock.data._id });
  const [rejected] = await dan.waitFor("rejected");
  assert.equal(rejected.message.msg_en, "A supervisor refused your entry");
  await control("POST", "/__test/meetings/config", { locked: false });
});

check("stop takes rights away and tells the meeting", async () => {
  const aliToken = (await started(aliM)).user.token;
  const res = await http("POST", "/room_cmd/meeting-1/stop",
    { user_id: cemUser._id, public_chat: true, private_chat: false, mic: true, camera: false }, { token: aliToken });
  assert.equal(res.status, 200);
  const stop = await notice(cemM, "command-stop");
  assert.equal(stop.data.user_id, cemUser._id);
  assert.equal(stop.data.from, "Ali");
  assert.equal(stop.data.user.can_public_chat, false);
  assert.equal(stop.data.user.can_private_chat, true);
  assert.equal(stop.data.user.can_use_mic, false);
  await notice(beaM, "info-change", (d) => d._id === cemUser._id && d.can_public_chat === false);
});

check("a refused command changes nothing", async () => {
  const aliToken = (await started(aliM)).user.token;
  await control("POST", "/__test/chat/answer", { operation: "room-cmd", status: 400, body: { ok: false, msg_ar: "لا" }, times: 1 });
  const res = await http("POST", "/room_cmd/meeting-1/kick", { user_id: cemUser._id }, { token: aliToken });
  assert.equal(res.status, 400);
  await sleep(150);
  assert.equal(cemM.count("meeting-1", (a) => a[0]?.type === "command-kick"), 0);
});

check("kick tells the meeting, says the member left and closes its meeting socket", async () => {
  await control("POST", "/__test/meetings/config", { kickGraceMs: 200 });
  const aliToken = (await started(aliM)).user.token;
  const res = await http("POST", "/room_cmd/meeting-1/kick", { user_id: cemUser._id }, { token: aliToken });
  assert.equal(res.status, 200);
  const kick = await notice(cemM, "command-kick");
  assert.deepEqual(kick.data, { from: "Ali", user_id: cemUser._id });
  await notice(beaM, "dis-user", (d) => d._id === cemUser._id);
  await cemM.waitFor("__disconnected");
  // The public room socket of the same person stays.
  await sleep(100);
  assert.equal(cem.closed, false);
});

check("ban keeps the member out of the meeting", async () => {
  const aliToken = (await started(aliM)).user.token;
  const res = await http("POST", "/room_cmd/meeting-1/ban", { user_id: cemUser._id }, { token: aliToken });
  // Cem is gone from the meeting already: nothing to apply, the request is still answered.
  assert.equal(res.status, 200);
  const beaId = (await started(beaM)).user._id;
  await http("POST", "/room_cmd/meeting-1/ban", { user_id: beaId, duration_hours: 1 }, { token: aliToken });
  const ban = await notice(beaM, "command-ban");
  assert.equal(ban.data.user_id, beaId);
  beaM.close();
  const again = await enter("bea-again", meetingQuery("Bea", "key-bea", "pw-1"));
  const [rejected] = await again.waitFor("rejected");
  assert.equal(rejected.message.msg_en, "You are banned from the meeting");
});

check("a refused invitation is withdrawn", async () => {
  ali.emit("invite-meeting", { userID: (await started(cem)).user._id });
  await cem.waitFor("invited_to_meeting");
  cem.emit("invite-response", { value: 0 });
  await sleep(100);
  const m = await control("GET", "/__test/meetings");
  assert.deepEqual(m.invitations, []);
  assert.deepEqual(m.responses.at(-1).payload, { value: 0 });
});

check("an entry without a public room gets \"error\" when the meeting asks for one", async () => {
  await control("POST", "/__test/meetings/config", { requireParent: true });
  const stranger = await enter("stranger", meetingQuery("Zed", "key-zed", "pw-1"));
  const [error] = await stranger.waitFor("error");
  assert.equal(error.error_code, 3);
  assert.equal(JSON.parse(error.message).msg_en, "Enter the room first");
  assert.equal(stranger.count("started"), 0);
  await control("POST", "/__test/meetings/config", { requireParent: false });
});

check("the explicit leave is acknowledged and the others see the member go", async () => {
  // A fresh member to watch Ali leave.
  await control("POST", "/__test/meetings/invite", { userId: (await started(cem)).user._id });
  const cemAgain = await enter("cem-again", meetingQuery("Cem", "key-cem", ""));
  const cemNow = (await started(cemAgain)).user;
  assert.equal(cemNow.username, "Cem");
  const aliId = (await started(aliM)).user._id;
  const [ack] = await aliM.emitWithAck("explicit-leave-room", {});
  assert.deepEqual(ack, { ok: true });
  await notice(cemAgain, "dis-user", (d) => d._id === aliId);
});

// --- run ---

const backend = await startBackend();
REST = backend.rest;
let failed = 0;
for (const { name, fn } of checks) {
  try {
    await fn();
    console.log(`ok   ${name}`);
  } catch (err) {
    failed += 1;
    console.log(`FAIL ${name}\n     ${err.message}`);
  }
}
for (const c of clients) c.close();
backend.child.kill("SIGTERM");
console.log(failed === 0 ? `all ${checks.length} checks passed` : `${failed} of ${checks.length} checks failed`);
process.exit(failed === 0 ? 0 : 1);
