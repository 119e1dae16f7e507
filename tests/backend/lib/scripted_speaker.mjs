// A speaker a person can hear in the demo room: GStreamer sends a looping Opus tone (a quarter
// second of 440 Hz every half second) as RTP to a plain transport of the SFU, and a peer without a
// signalling channel produces it. Started only when MORVEX_SCRIPTED_SPEAKER_ROOM names a room and
// the SFU runs (scripts/run does this). MORVEX_SCRIPTED_SPEAKERS asks for more than one (the room
// benchmark's busy room); the others are "scripted-speaker-2", ... at 40 Hz steps above.

import { spawn } from "node:child_process";

const PAYLOAD_TYPE = 100;
const SSRC = 11223344;

export function scriptedSpeakerRoom() {
  return process.env.MORVEX_SCRIPTED_SPEAKER_ROOM || null;
}

export function scriptedSpeakerCount() {
  const n = Number.parseInt(process.env.MORVEX_SCRIPTED_SPEAKERS ?? "1", 10);
  return Number.isInteger(n) && n >= 1 && n <= 32 ? n : 1;
}

export function scriptedPeerId(index) {
  return index === 0 ? "scripted-speaker" : `scripted-speaker-${index + 1}`;
}

// The sender's pipeline; 127.0.0.1 only.
function pipeline(port, index) {
  return [
    "audiotestsrc", "is-live=true", "wave=ticks", `freq=${440 + 40 * index}`, "volume=0.25",
    "tick-interval=500000000", "sine-periods-per-tick=110",
    "!", "audioconvert", "!", "audioresample", "!", "audio/x-raw,rate=48000,channels=2",
    "!", "opusenc", "!", "rtpopuspay", `pt=${PAYLOAD_TYPE}`, `ssrc=${SSRC + index}`,
    "!", "udpsink", "host=127.0.0.1", `port=${port}`,
  ];
}

// Produces the tone into the router. The sender is held by a shell that ends it when this
// process's pipe closes, so a backend that is killed leaves no sender behind.
export async function startScriptedSpeaker(router, index) {
  const transport = await router.createPlainTransport({
    listenInfo: { protocol: "udp", ip: "127.0.0.1" },
    rtcpMux: true,
    comedia: true,
  });
  const producer = await transport.produce({
    kind: "audio",
    rtpParameters: {
      codecs: [{ mimeType: "audio/opus", payloadType: PAYLOAD_TYPE, clockRate: 48000, channels: 2 }],
      encodings: [{ ssrc: SSRC + index }],
    },
    appData: { source: "mic", peerId: scriptedPeerId(index) },
  });
  const args = pipeline(transport.tuple.localPort, index).map((a) => `'${a}'`).join(" ");
  const sender = spawn("sh", ["-c", `gst-launch-1.0 -q ${args} & pid=$!; cat >/dev/null; kill $pid 2>/dev/null`], {
    stdio: ["pipe", "ignore", "inherit"],
  });
  sender.on("error", (err) => console.error("test backend: the scripted speaker's sender failed:", err.message));
  return {
    producer,
    stop() {
      sender.stdin.end();
      transport.close();
    },
  };
}
