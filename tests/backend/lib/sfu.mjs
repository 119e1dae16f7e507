// The media server: a real SFU (mediasoup) behind the protoo signalling wire, on its own TLS port.
// Only started with --media-port; the certificate comes from a CA made for this run alone.
//
// Rooms behave as the service's: "getRouterRtpCapabilities", "createWebRtcTransport",
// "connectWebRtcTransport", "restartIce", "join", "produce", "produceData", "closeProducer",
// "pauseProducer", "resumeProducer", "pauseConsumer", "resumeConsumer" (as requests or
// notifications), the server's "newConsumer"/"newDataConsumer" requests, and the notifications
// "newPeer", "peerClosed", "consumerClosed", "consumerPaused", "consumerResumed", "producerScore",
// "activeSpeaker" and "speakingPeers". Test controls live under /__test/sfu/.
//
// In a media room of the chat, the microphone follows the chat room's speaker list
// (lib/room_messages.mjs): audio from a peer who is not a granted speaker is refused, a muted
// speaker's producer is paused (and resumed when unmuted), and a speaker taken off the list loses
// the producer. A peer's camera goes only to the viewers its owner admitted
// (lib/room_camera.mjs); when an admission ends, that viewer's video consumer is closed. Audio and
// the rooms that are not the chat's (bare media tests) are not concerned.

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import https from "node:https";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { scriptedPeerId, scriptedSpeakerCount, scriptedSpeakerRoom, startScriptedSpeaker } from "./scripted_speaker.mjs";

const HOST = "127.0.0.1";
const here = path.dirname(fileURLToPath(import.meta.url));
const MAX_FRAMES = 2000;

const MEDIA_CODECS = [
  { kind: "audio", mimeType: "audio/opus", clockRate: 48000, channels: 2 },
  { kind: "video", mimeType: "video/VP8", clockRate: 90000, parameters: { "x-google-start-bitrate": 1000 } },
  {
    kind: "video",
    mimeType: "video/H264",
    clockRate: 90000,
    parameters: { "packetization-mode": 1, "profile-level-id": "42e01f", "level-asymmetry-allowed": 1 },
  },
];

// A CA and a server certificate for 127.0.0.1/localhost, valid for two days and made fresh for
// every run, so no private key is ever kept in the tree.
function makeCertificates(dir) {
  const run = (...args) => execFileSync("openssl", args, { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  run("req", "-x509", ...ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Morvex test CA",
    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign");
  run("req", ...ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost");
  fs.writeFileSync(path.join(dir, "server.ext"),
    "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
  run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-out", "server.pem", "-days", "2", "-extfile", "server.ext");
  fs.rmSync(path.join(dir, "ca.key"));
  return {
    caFile: path.join(dir, "ca.pem"),
    cert: fs.readFileSync(path.join(dir, "server.pem")),
    key: fs.readFileSync(path.join(dir, "server.key")),
  };
}

function workerBinary() {
  if (process.env.MEDIASOUP_WORKER_BIN) return process.env.MEDIASOUP_WORKER_BIN;
  const pointer = path.join(here, "..", "node_modules", ".morvex-worker-bin");
  if (!fs.existsSync(pointer)) {
    throw new Error("the SFU worker is not built: run scripts/setup (or scripts/build-sfu-worker)");
  }
  return fs.readFileSync(pointer, "utf8").trim();
}

class Room {
  constructor(sfu, id, router, levels, protooRoom) {
    this.sfu = sfu;
    this.id = id;
    this.router = router;
    this.protooRoom = protooRoom;
    this.levels = levels;
    this.peers = new Map();
    levels.on("volumes", (volumes) => {
      const peerVolumes = volumes.map(({ producer, volume }) => ({ peerId: producer.appData.peerId, volume }));
      this.broadcast("activeSpeaker", peerVolumes[0]);
      this.broadcast("speakingPeers", { peerVolumes });
    });
    levels.on("silence", () => {
      this.broadcast("activeSpeaker", { peerId: null });
      this.broadcast("speakingPeers", { peerVolumes: [] });
    });
  }

  joinedPeers(except) {
    return [...this.peers.values()].filter((p) => p.joined && p !== except);
  }

  broadcast(method, data, except) {
    for (const peer of this.joinedPeers(except)) peer.notify(method, data);
  }

  close() {
    this.protooRoom.close();
    this.router.close();
    this.sfu.rooms.delete(this.id);
  }
}

class Peer {
  constructor(room, id, protoo) {
    this.room = room;
    this.id = id;
    this.protoo = protoo;
    this.joined = false;
    this.displayName = "";
    this.device = null;
    this.rtpCapabilities = null;
    this.sctpCapabilities = null;
    this.transports = new Map();
    this.producers = new Map();
    this.consumers = new Map();
    this.dataProducers = new Map();
    this.dataConsumers = new Map();
  }

  notify(method, data) {
    this.protoo.notify(method, data).catch(() => {});
  }

  info() {
    return { peerId: this.id, displayName: this.displayName, device: this.device };
  }

  transport(id) {
    const t = this.transports.get(id);
    if (!t) throw new Error(`transport with id "${id}" not found`);
    return t;
  }

  consumingTransport() {
    return [...this.transports.values()].find((t) => t.appData.direction === "consumer" || t.appData.consuming);
  }
}

export async function install(ctx) {
  const { HttpError } = ctx;
  const state = (ctx.state.sfu = {
    enabled: ctx.options.mediaPort !== undefined,
    rooms: new Map(),
    connections: [],
    frames: [],
    answers: new Map(),
  });
  ctx.onReset(() => {
    state.answers.clear();
    state.frames.length = 0;
    state.connections = state.connections.filter((c) => c.open);
  });
  installControls(ctx, state);
  if (!state.enabled) return;

  const speakerRight = (peer) => ctx.state.roomMessages?.speakerRight?.(peer.room.id, peer.id) ?? null;
  // Brings every audio producer in line with the speaker list.
  state.speakersChanged = () => {
    for (const room of state.rooms.values()) {
      for (const peer of room.peers.values()) {
        if (peer.scripted) continue;
        const right = speakerRight(peer);
        if (!right) continue;
        for (const producer of [...peer.producers.values()]) {
          if (producer.kind !== "audio") continue;
          if (!right.granted) {
            producer.close();
            peer.producers.delete(producer.id);
          } else if (right.muted) {
            // Marked even when the peer had paused it itself, so that it cannot resume it.
            producer.appData.mutedBySupervisor = true;
            if (!producer.paused) producer.pause().catch(() => {});
          } else if (!right.muted && producer.appData.mutedBySupervisor) {
            delete producer.appData.mutedBySupervisor;
            producer.resume().catch(() => {});
          }
        }
      }
    }
  };

  // Whether the consumer peer may receive this producer: video of a chat room needs an admission.
  const mayReceive = (consumerPeer, producerPeer, producer) =>
    producer.kind !== "video" || producerPeer.scripted || speakerRight(producerPeer) === null ||
    Boolean(ctx.state.roomCamera?.mayWatch?.(consumerPeer.room.id, consumerPeer.id, producerPeer.id));
  // Brings every video consumer in line with the admissions: ended ones are closed, new ones made.
  state.cameraChanged = () => {
    for (const room of state.rooms.values()) {
      for (const viewer of room.joinedPeers()) {
        for (const consumer of [...viewer.consumers.values()]) {
          const owner = room.peers.get(consumer.appData.peerId);
          const producer = owner?.producers.get(consumer.producerId);
          if (!owner || !producer || mayReceive(viewer, owner, producer)) continue;
          consumer.close();
          viewer.consumers.delete(consumer.id);
          viewer.notify("consumerClosed", { consumerId: consumer.id });
        }
        for (const owner of room.joinedPeers(viewer)) {
          for (const producer of owner.producers.values()) {
            const consumed = [...viewer.consumers.values()].some((c) => c.producerId === producer.id);
            if (!consumed && producer.kind === "video" && mayReceive(viewer, owner, producer)) {
              createConsumer(viewer, owner, producer).catch(() => {});
            }
          }
        }
      }
    }
  };

  process.env.MEDIASOUP_WORKER_BIN = workerBinary();
  const mediasoup = await import("mediasoup");
  const protoo = (await import("protoo-server")).default;

  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), "morvex-sfu-"));
  const removeCerts = () => fs.rmSync(certDir, { recursive: true, force: true });
  process.on("exit", removeCerts);
  const tls = makeCertificates(certDir);

  const worker = await mediasoup.createWorker({ logLevel: "warn", rtcMinPort: 40000, rtcMaxPort: 49999 });
  worker.on("died", (err) => {
    console.error("test backend: SFU worker died:", err);
    process.exit(1);
  });
  state.worker = worker;

  // Peers that connect at the same moment must land in the same room: the room being made is
  // shared through its promise.
  const making = new Map();
  function roomFor(id) {
    const room = state.rooms.get(id);
    if (room) return Promise.resolve(room);
    if (!making.has(id)) {
      making.set(id, (async () => {
        try {
          const router = await worker.createRouter({ mediaCodecs: MEDIA_CODECS });
          const levels = await router.createAudioLevelObserver({ maxEntries: 10, threshold: -70, interval: 400 });
          const made = new Room(state, id, router, levels, new protoo.Room());
          state.rooms.set(id, made);
          return made;
        } finally {
          making.delete(id);
        }
      })());
    }
    return making.get(id);
  }

  const httpsServer = https.createServer({ cert: tls.cert, key: tls.key });
  const wss = new protoo.WebSocketServer(httpsServer, { maxReceivedFrameSize: 960000, maxReceivedMessageSize: 960000 });
  wss.on("connectionrequest", async (info, accept, reject) => {
    const url = new URL(info.request.url, `https://${HOST}`);
    const record = {
      url: info.request.url,
      roomId: url.searchParams.get("roomId"),
      peerId: url.searchParams.get("peerId"),
      origin: info.request.headers.origin ?? null,
      protocol: info.request.headers["sec-websocket-protocol"] ?? null,
      open: false,
    };
    state.connections.push(record);
    if (!record.roomId || !record.peerId) {
      reject(400, "connection request without roomId and/or peerId");
      return;
    }
    // A peer id that connects again replaces its earlier connection, as the service does.
    state.rooms.get(record.roomId)?.peers.get(record.peerId)?.protoo.close();
    let room;
    try {
      room = await roomFor(record.roomId);
    } catch (err) {
      reject(500, String(err));
      return;
    }
    const transport = accept();
    record.open = true;
    transport._connection.on("message", (raw) => {
      state.frames.push({ peerId: record.peerId, roomId: record.roomId, text: raw.utf8Data ?? null });
      if (state.frames.length > MAX_FRAMES) state.frames.shift();
    });
    const protooPeer = room.protooRoom.createPeer(record.peerId, transport);
    const peer = new Peer(room, record.peerId, protooPeer);
    room.peers.set(peer.id, peer);
    protooPeer.on("request", (request, acceptReq, rejectReq) => {
      const scripted = state.answers.get(request.method);
      if (scripted) {
        answerScripted(transport, request, scripted);
        return;
      }
      handleRequest(peer, request)
        .then((data) => acceptReq(data))
        .catch((err) => rejectReq(500, String(err?.message ?? err)));
    });
    protooPeer.on("notification", (n) => {
      handleRequest(peer, n).catch((err) => console.error(`test backend: SFU notification ${n.method}:`, err.message));
    });
    protooPeer.on("close", () => {
      record.open = false;
      closePeer(peer);
    });
  });

  function answerScripted(transport, request, rule) {
    if (rule.silent) return;
    const send = () => {
      if (!transport.closed) transport._connection.sendUTF(rule.raw.replaceAll("$ID", String(request.id)));
    };
    if (rule.delayMs > 0) setTimeout(send, rule.delayMs);
    else send();
  }

  function closePeer(peer) {
    const room = peer.room;
    if (room.peers.get(peer.id) !== peer) return;
    room.peers.delete(peer.id);
    for (const t of peer.transports.values()) t.close();
    if (peer.joined) room.broadcast("peerClosed", { peerId: peer.id });
    ctx.state.roomCamera?.peerLeft?.(room.id, peer.id);
    if (room.peers.size === 0) room.close();
  }

  async function createConsumer(consumerPeer, producerPeer, producer) {
    const room = consumerPeer.room;
    const transport = consumerPeer.consumingTransport();
    if (!transport || !consumerPeer.rtpCapabilities) return;
    if (!mayReceive(consumerPeer, producerPeer, producer)) return;
    // One consumer per producer, also when an admission and a new producer race.
    const making = (consumerPeer.making ??= new Set());
    if (making.has(producer.id) || [...consumerPeer.consumers.values()].some((c) => c.producerId === producer.id)) return;
    if (!room.router.canConsume({ producerId: producer.id, rtpCapabilities: consumerPeer.rtpCapabilities })) return;
    making.add(producer.id);
    let consumer;
    try {
      consumer = await transport.consume({
        producerId: producer.id,
        rtpCapabilities: consumerPeer.rtpCapabilities,
        // Starts paused so a video consumer's first frame is a key frame once the client is ready.
        paused: true,
        appData: { peerId: producerPeer.id },
      });
    } finally {
      making.delete(producer.id);
    }
    // The admission may have ended while the consumer was being made.
    if (!mayReceive(consumerPeer, producerPeer, producer)) {
      consumer.close();
      return;
    }
    consumerPeer.consumers.set(consumer.id, consumer);
    const gone = () => {
      consumerPeer.consumers.delete(consumer.id);
      consumerPeer.notify("consumerClosed", { consumerId: consumer.id });
    };
    consumer.on("transportclose", () => consumerPeer.consumers.delete(consumer.id));
    consumer.on("producerclose", gone);
    consumer.on("producerpause", () => consumerPeer.notify("consumerPaused", { consumerId: consumer.id }));
    consumer.on("producerresume", () => consumerPeer.notify("consumerResumed", { consumerId: consumer.id }));
    consumer.on("score", (score) => consumerPeer.notify("consumerScore", { consumerId: consumer.id, score }));
    try {
      await consumerPeer.protoo.request("newConsumer", {
        consumerId: consumer.id,
        producerId: producer.id,
        peerId: producerPeer.id,
        kind: consumer.kind,
        rtpParameters: consumer.rtpParameters,
        type: consumer.type,
        producerPaused: consumer.producerPaused,
        appData: producer.appData,
      });
      await consumer.resume();
    } catch (err) {
      console.error(`test backend: "newConsumer" to ${consumerPeer.id} failed: ${err.message}`);
      consumer.close();
      consumerPeer.consumers.delete(consumer.id);
    }
  }

  async function createDataConsumer(consumerPeer, producerPeer, dataProducer) {
    const transport = consumerPeer.consumingTransport();
    if (!transport || !consumerPeer.sctpCapabilities) return;
    const dataConsumer = await transport.consumeData({ dataProducerId: dataProducer.id });
    consumerPeer.dataConsumers.set(dataConsumer.id, dataConsumer);
    const drop = () => consumerPeer.dataConsumers.delete(dataConsumer.id);
    dataConsumer.on("transportclose", drop);
    dataConsumer.on("dataproducerclose", () => {
      drop();
      consumerPeer.notify("dataConsumerClosed", { dataConsumerId: dataConsumer.id });
    });
    try {
      await consumerPeer.protoo.request("newDataConsumer", {
        peerId: producerPeer.id,
        dataProducerId: dataProducer.id,
        dataConsumerId: dataConsumer.id,
        sctpStreamParameters: dataConsumer.sctpStreamParameters,
        label: dataConsumer.label,
        protocol: dataConsumer.protocol,
        appData: dataProducer.appData,
      });
    } catch (err) {
      console.error(`test backend: "newDataConsumer" to ${consumerPeer.id} failed: ${err.message}`);
      dataConsumer.close();
      drop();
    }
  }

  function needJoined(peer) {
    if (!peer.joined) throw new Error("Peer not yet joined");
  }

  function producerOf(peer, id) {
    const producer = peer.producers.get(id);
    if (!producer) throw new Error(`producer with id "${id}" not found`);
    return producer;
  }

  function consumerOf(peer, id) {
    const consumer = peer.consumers.get(id);
    if (!consumer) throw new Error(`consumer with id "${id}" not found`);
    return consumer;
  }

  async function handleRequest(peer, { method, data = {} }) {
    const room = peer.room;
    data = data ?? {};
    switch (method) {
      case "getRouterRtpCapabilities":
        return room.router.rtpCapabilities;

      case "createWebRtcTransport": {
        const { forceTcp, sctpCapabilities, appData = {} } = data;
        const listenInfos = [];
        if (!forceTcp) listenInfos.push({ protocol: "udp", ip: HOST });
        listenInfos.push({ protocol: "tcp", ip: HOST });
        const transport = await room.router.createWebRtcTransport({
          listenInfos,
          enableSctp: Boolean(sctpCapabilities),
          numSctpStreams: sctpCapabilities?.numStreams ?? { OS: 1024, MIS: 1024 },
          appData: { ...appData, consuming: Boolean(data.consuming), producing: Boolean(data.producing) },
        });
        peer.transports.set(transport.id, transport);
        transport.observer.on("close", () => peer.transports.delete(transport.id));
        return {
          id: transport.id,
          iceParameters: transport.iceParameters,
          iceCandidates: transport.iceCandidates,
          dtlsParameters: transport.dtlsParameters,
          sctpParameters: transport.sctpParameters,
        };
      }

      case "connectWebRtcTransport":
        await peer.transport(data.transportId).connect({ dtlsParameters: data.dtlsParameters });
        return {};

      case "restartIce":
        return await peer.transport(data.transportId).restartIce();

      case "join": {
        if (peer.joined) throw new Error("Peer already joined");
        peer.displayName = String(data.displayName ?? "");
        peer.device = data.device ?? null;
        peer.rtpCapabilities = data.rtpCapabilities ?? null;
        peer.sctpCapabilities = data.sctpCapabilities ?? null;
        const others = room.joinedPeers(peer);
        peer.joined = true;
        // The answer goes first so the client knows the peers before their consumers arrive.
        setImmediate(async () => {
          for (const other of others) {
            for (const producer of other.producers.values()) await createConsumer(peer, other, producer);
            for (const dp of other.dataProducers.values()) await createDataConsumer(peer, other, dp);
          }
        });
        room.broadcast("newPeer", { peer: peer.info() }, peer);
        return { peers: others.map((p) => p.info()) };
      }

      case "produce": {
        needJoined(peer);
        const { transportId, kind, rtpParameters } = data;
        const right = kind === "audio" ? speakerRight(peer) : null;
        if (right && !right.granted) throw new Error(`peer "${peer.id}" is not a speaker of the room`);
        const appData = { ...(data.appData ?? {}), peerId: peer.id };
        const producer = await peer.transport(transportId).produce({
          kind, rtpParameters, appData, paused: Boolean(right?.muted),
        });
        if (right?.muted) producer.appData.mutedBySupervisor = true;
        peer.producers.set(producer.id, producer);
        producer.on("transportclose", () => peer.producers.delete(producer.id));
        producer.on("score", (score) => peer.notify("producerScore", { producerId: producer.id, score }));
        if (kind === "audio") room.levels.addProducer({ producerId: producer.id }).catch(() => {});
        setImmediate(async () => {
          for (const other of room.joinedPeers(peer)) await createConsumer(other, peer, producer);
        });
        return { id: producer.id };
      }

      case "produceData": {
        needJoined(peer);
        const { transportId, sctpStreamParameters, label, protocol } = data;
        const appData = { ...(data.appData ?? {}), peerId: peer.id };
        const dataProducer = await peer
          .transport(transportId)
          .produceData({ sctpStreamParameters, label, protocol, appData });
        peer.dataProducers.set(dataProducer.id, dataProducer);
        dataProducer.on("transportclose", () => peer.dataProducers.delete(dataProducer.id));
        setImmediate(async () => {
          for (const other of room.joinedPeers(peer)) await createDataConsumer(other, peer, dataProducer);
        });
        return { id: dataProducer.id };
      }

      case "closeProducer": {
        const producer = producerOf(peer, data.producerId);
        producer.close();
        peer.producers.delete(producer.id);
        return {};
      }
      case "pauseProducer":
        await producerOf(peer, data.producerId).pause();
        return {};
      case "resumeProducer": {
        const producer = producerOf(peer, data.producerId);
        // A speaker muted by a supervisor stays paused until unmuted.
        if (producer.appData.mutedBySupervisor) throw new Error("the speaker is muted");
        await producer.resume();
        return {};
      }
      case "pauseConsumer":
        await consumerOf(peer, data.consumerId).pause();
        return {};
      case "resumeConsumer":
        await consumerOf(peer, data.consumerId).resume();
        return {};

      default:
        throw new Error(`unknown request.method "${method}"`);
    }
  }

  ctx.onListen(async () => {
    await new Promise((resolve, reject) => {
      httpsServer.once("error", reject);
      httpsServer.listen(ctx.options.mediaPort, HOST, resolve);
    });
    const demoRoom = scriptedSpeakerRoom();
    for (let i = 0; demoRoom && i < scriptedSpeakerCount(); ++i) await addScriptedSpeaker(demoRoom, i);
    return { media: httpsServer.address().port, mediaCa: tls.caFile };
  });

  // A joined peer without a signalling channel whose tone every client of the room consumes; it
  // keeps the room open for the run.
  async function addScriptedSpeaker(roomId, index) {
    const room = await roomFor(roomId);
    const peer = new Peer(room, scriptedPeerId(index), { notify: async () => {}, close() {} });
    peer.scripted = true;
    peer.joined = true;
    peer.displayName = index === 0 ? "Scripted speaker" : `Scripted speaker ${index + 1}`;
    peer.device = { flag: "node", name: "test backend", version: "1.0.0" };
    const speaker = await startScriptedSpeaker(room.router, index);
    peer.producers.set(speaker.producer.id, speaker.producer);
    room.peers.set(peer.id, peer);
    room.levels.addProducer({ producerId: speaker.producer.id }).catch(() => {});
    ctx.onStop(() => speaker.stop());
  }
  ctx.onStop(() => {
    wss.stop();
    httpsServer.close();
    worker.close();
    removeCerts();
  });
}

function peerState(peer) {
  const score = (s) => (Array.isArray(s) ? s : []);
  return {
    id: peer.id,
    displayName: peer.displayName,
    joined: peer.joined,
    transports: [...peer.transports.values()].map((t) => ({
      id: t.id,
      direction: t.appData.direction ?? null,
      iceState: t.iceState,
      dtlsState: t.dtlsState,
      sctpState: t.sctpState ?? null,
    })),
    producers: [...peer.producers.values()].map((p) => ({
      id: p.id,
      kind: p.kind,
      paused: p.paused,
      score: score(p.score),
      appData: p.appData,
    })),
    consumers: [...peer.consumers.values()].map((c) => ({
      id: c.id,
      producerId: c.producerId,
      kind: c.kind,
      paused: c.paused,
      producerPaused: c.producerPaused,
      score: c.score ?? null,
    })),
    dataProducers: [...peer.dataProducers.values()].map((d) => ({
      id: d.id,
      label: d.label,
      protocol: d.protocol,
      streamId: d.sctpStreamParameters?.streamId ?? null,
    })),
    dataConsumers: [...peer.dataConsumers.values()].map((d) => ({
      id: d.id,
      dataProducerId: d.dataProducerId,
      label: d.label,
      streamId: d.sctpStreamParameters?.streamId ?? null,
    })),
  };
}

function installControls(ctx, state) {
  const { HttpError } = ctx;
  const enabled = () => {
    if (!state.enabled) throw new HttpError(409, "the media server runs only with --media-port");
  };
  const peerNamed = (body) => {
    const id = body?.peerId;
    for (const room of state.rooms.values()) {
      if (body?.roomId !== undefined && room.id !== body.roomId) continue;
      const peer = room.peers.get(id);
      if (peer) return peer;
    }
    throw new HttpError(404, `no peer ${id}`);
  };

  ctx.route("GET", "/__test/sfu/state", () => {
    enabled();
    return {
      rooms: [...state.rooms.values()].map((room) => ({
        id: room.id,
        peers: [...room.peers.values()].map(peerState),
      })),
    };
  });

  // Stats straight from the SFU, for the figures the state leaves out (bytes, packets).
  ctx.route("GET", "/__test/sfu/stats/:kind/:id", async (req) => {
    enabled();
    const { kind, id } = req.params;
    for (const room of state.rooms.values()) {
      for (const peer of room.peers.values()) {
        const map = { producer: peer.producers, consumer: peer.consumers, transport: peer.transports }[kind];
        if (!map) throw new HttpError(400, `unknown kind ${kind}`);
        const item = map.get(id);
        if (item) return item.getStats();
      }
    }
    throw new HttpError(404, `no ${kind} ${id}`);
  });

  ctx.route("GET", "/__test/sfu/connections", () => state.connections);

  ctx.route("GET", "/__test/sfu/frames", (req) => {
    const peerId = req.query.get("peerId");
    return state.frames.filter((f) => peerId === null || f.peerId === peerId);
  });
  ctx.route("DELETE", "/__test/sfu/frames", () => {
    state.frames.length = 0;
  });

  ctx.route("POST", "/__test/sfu/send", (req) => {
    enabled();
    const peer = peerNamed(req.body);
    if (typeof req.body.text !== "string") throw new HttpError(400, '"text" must be a string');
    peer.protoo._transport._connection.sendUTF(req.body.text);
    return { sent: 1 };
  });

  ctx.route("POST", "/__test/sfu/notify", async (req) => {
    enabled();
    const peer = peerNamed(req.body);
    await peer.protoo.notify(req.body.method, req.body.data);
    return { sent: 1 };
  });

  ctx.route("POST", "/__test/sfu/request", async (req) => {
    enabled();
    const peer = peerNamed(req.body);
    try {
      const data = await peer.protoo.request(req.body.method, req.body.data);
      return { ok: true, data: data ?? null };
    } catch (err) {
      return { ok: false, errorCode: err.code ?? null, errorReason: err.message };
    }
  });

  ctx.route("POST", "/__test/sfu/answers", (req) => {
    const { method, raw, silent, delayMs } = req.body ?? {};
    if (typeof method !== "string") throw new HttpError(400, '"method" must be a string');
    if (!silent && typeof raw !== "string") throw new HttpError(400, '"raw" must be a string unless "silent"');
    state.answers.set(method, { raw, silent: Boolean(silent), delayMs: Number(delayMs ?? 0) });
    return { ok: true };
  });
  ctx.route("DELETE", "/__test/sfu/answers", () => {
    state.answers.clear();
  });

  ctx.route("POST", "/__test/sfu/drop", (req) => {
    enabled();
    const peer = peerNamed(req.body);
    const transport = peer.protoo._transport;
    if (req.body.cut) transport._connection.socket.destroy();
    else transport.close();
    return { dropped: 1 };
  });
}
