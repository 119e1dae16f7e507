// A stand-in of the video site on its own loopback port, so that the picker and the floating
// player run against pages that offer the same small player interface as the real site:
//
// | request | answer |
// |---|---|
// | GET / | the home page: links to the watch pages of the known videos and one link to another site |
// | GET /watch?v=<id> | a watch page with the player |
// | GET /embed/<id>?autoplay=1 | the embeddable player alone, filling the page |
// | GET /media/<id>.webm | the test video (VP8 in WebM, 130 s of colour bars), with byte ranges |
// | GET /__test/video-site (main port) | `{home: "http://127.0.0.1:<port>/", videos: [ids]}` |
//
// The player is the element "movie_player" with playVideo(), pauseVideo(), stopVideo(),
// seekTo(seconds), setVolume(0-100), getVolume(), getCurrentTime(), getDuration() and
// getPlayerState() (-1 unstarted, 0 ended, 1 playing, 2 paused, 3 buffering), over an HTML5 video.
// The video is made once per run with GStreamer's gst-launch-1.0.

import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const VIDEOS = ["standinClip01", "standinClip_02"];

function makeVideo(file) {
  return new Promise((resolve, reject) => {
    const tmp = `${file}.part`;
    const gst = spawn("gst-launch-1.0", ["-q", "videotestsrc", "num-buffers=1950", "pattern=smpte", "!",
      "video/x-raw,width=320,height=180,framerate=15/1", "!", "vp8enc", "deadline=1", "!", "webmmux", "!",
      "filesink", `location=${tmp}`], { stdio: "ignore" });
    gst.on("error", reject);
    gst.on("exit", (code) => {
      if (code !== 0) return reject(new Error(`gst-launch-1.0 ended with ${code}`));
      fs.renameSync(tmp, file);
      resolve(fs.readFileSync(file));
    });
  });
}

const PLAYER_SCRIPT = `
(function () {
  var el = document.getElementById("movie_player");
  var v = el.querySelector("video");
  var started = false;
  v.addEventListener("play", function () { started = true; });
  el.playVideo = function () { var p = v.play(); if (p && p.catch) p.catch(function () {}); };
  el.pauseVideo = function () { v.pause(); };
  el.stopVideo = function () { v.pause(); v.currentTime = 0; started = false; };
  el.seekTo = function (s) { v.currentTime = Number(s); };
  el.setVolume = function (n) { v.muted = false; v.volume = Math.max(0, Math.min(100, Number(n))) / 100; };
  el.getVolume = function () { return Math.round(v.volume * 100); };
  el.getCurrentTime = function () { return v.currentTime; };
  el.getDuration = function () { return v.duration || 0; };
  el.getPlayerState = function () {
    if (v.ended) return 0;
    if (!started) return -1;
    if (v.paused) return 2;
    return v.readyState < 3 ? 3 : 1;
  };
})();`;

function playerHtml(id, autoplay, fill) {
  const size = fill ? "position:fixed;inset:0;width:100%;height:100%" : "width:640px;height:360px";
  return `<div id="movie_player" style="${size};background:#000">` +
    `<video style="width:100%;height:100%" ${autoplay ? "autoplay" : ""} playsinline src="/media/${id}.webm"></video></div>` +
    `<script>${PLAYER_SCRIPT}</script>`;
}

function page(title, body) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
    `<body style="margin:0;font-family:sans-serif">${body}</body></html>`;
}

export function install(ctx) {
  const file = path.join(os.tmpdir(), `morvex-video-site-${process.pid}.webm`);
  let video = null;
  const videoBytes = () => (video ??= makeVideo(file));
  let home = null;

  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const html = (status, text) => {
      res.writeHead(status, { "Content-Type": "text/html; charset=utf-8" });
      res.end(text);
    };
    try {
      if (url.pathname === "/") {
        const links = VIDEOS.map((id) => `<li><a id="${id}" href="/watch?v=${id}">Clip ${id}</a></li>`).join("");
        return html(200, page("Videos", `<h1 style="background:#c00;color:#fff;margin:0;padding:8px">Videos</h1>` +
          `<ul>${links}</ul><p><a id="elsewhere" href="http://elsewhere.invalid/">Elsewhere</a></p>`));
      }
      if (url.pathname === "/watch") {
        const id = url.searchParams.get("v") ?? "";
        if (!/^[A-Za-z0-9_-]+$/.test(id)) return html(404, page("Not found", "no such video"));
        return html(200, page(id, `<h2>${id}</h2>${playerHtml(id, true, false)}`));
      }
      const embed = /^\/embed\/([A-Za-z0-9_-]+)$/.exec(url.pathname);
      if (embed)
        return html(200, page(embed[1], playerHtml(embed[1], url.searchParams.get("autoplay") === "1", true)));
      const media = /^\/media\/([A-Za-z0-9_-]+)\.webm$/.exec(url.pathname);
      if (media) {
        const bytes = await videoBytes();
        const size = bytes.length;
        const range = /^bytes=(\d*)-(\d*)$/.exec(String(req.headers.range ?? ""));
        if (range && range[1] !== "") {
          const start = Number(range[1]);
          const end = range[2] !== "" ? Math.min(Number(range[2]), size - 1) : size - 1;
          if (start >= size || start > end) {
            res.writeHead(416, { "Content-Range": `bytes */${size}` });
            return res.end();
          }
          res.writeHead(206, { "Content-Type": "video/webm", "Content-Length": end - start + 1,
            "Content-Range": `bytes ${start}-${end}/${size}`, "Accept-Ranges": "bytes" });
          return res.end(bytes.subarray(start, end + 1));
        }
        res.writeHead(200, { "Content-Type": "video/webm", "Content-Length": size, "Accept-Ranges": "bytes" });
        return res.end(bytes);
      }
      html(404, page("Not found", "not found"));
    } catch (err) {
      res.writeHead(500, { "Content-Type": "text/plain" });
      res.end(String(err?.message ?? err));
    }
  });

  ctx.onListen(
    () =>
      new Promise((resolve) => {
        server.listen(0, "127.0.0.1", () => {
          home = `http://127.0.0.1:${server.address().port}/`;
          resolve({ videoSite: server.address().port });
        });
      }),
  );
  ctx.onStop(() => {
    server.close();
    fs.rmSync(file, { force: true });
  });
  ctx.route("GET", "/__test/video-site", () => ({ home, videos: VIDEOS }));
}
