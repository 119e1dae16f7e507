#!/usr/bin/env node
// Test double of the chat service's backend, bound to loopback: REST interface and two Socket.IO
// channels on one port, the diagnostics endpoint on another. Behaviour lives in lib/*.mjs modules;
// this file only wires them together.
//
//   node server.mjs --port 0 [--log-port 0] [--ping-interval MS] [--ping-timeout MS] [--media-port 0]
//
// Prints {"rest":<port>,"log":<port>} as one line on stdout once both ports listen; with
// --media-port also "media" (the SFU's signalling port) and "mediaCa" (the CA file it trusts).

import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { Server as IoServer } from "socket.io";
import { Recorder } from "./core/recorder.mjs";

const HOST = "127.0.0.1";
const IO_PATHS = ["/socket.io", "/home-io"];
// A voice note travels as a JSON array of byte values: about 4 characters per byte of audio.
const MAX_MESSAGE_BYTES = 32 * 1024 * 1024;
const MAX_BODY_BYTES = 64 * 1024 * 1024;

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const opts = { port: 0, logPort: 0, pingInterval: 25000, pingTimeout: 20000 };
  const names = {
    "--port": "port",
    "--log-port": "logPort",
    "--ping-interval": "pingInterval",
    "--ping-timeout": "pingTimeout",
    "--media-port": "mediaPort",
  };
  for (let i = 0; i < argv.length; i++) {
    const key = names[argv[i]];
    const value = Number(argv[i + 1]);
    if (!key || !Number.isInteger(value) || value < 0) {
      throw new Error(`bad argument ${argv[i]} ${argv[i + 1] ?? ""}`.trim());
    }
    opts[key] = value;
    i++;
  }
  return opts;
}

export class HttpError extends Error {
  constructor(status, message, body) {
    super(message);
    this.status = status;
    this.body = body ?? { error: message };
  }
}

// What a handler may return instead of a plain JSON value.
export function reply(status, body, headers = {}) {
  return { [REPLY]: true, status, body, headers };
}
const REPLY = Symbol("reply");

// Marks a response the handler wrote itself through req.res.
export const HANDLED = Symbol("handled");

// Method + path-pattern router; ":name" segments become req.params.name.
class Router {
  constructor(name) {
    this.name = name;
    this.routes = [];
  }

  route(method, pattern, handler) {
    const segments = pattern.split("/").filter(Boolean);
    this.routes.push({ method: method.toUpperCase(), segments, handler, pattern });
  }

  match(method, pathname) {
    const parts = pathname.split("/").filter(Boolean);
    let pathMatched = false;
    for (const r of this.routes) {
      if (r.segments.length !== parts.length) continue;
      const params = {};
      const ok = r.segments.every((s, i) => {
        if (s.startsWith(":")) {
          params[s.slice(1)] = decodeURIComponent(parts[i]);
          return true;
        }
        return s === parts[i];
      });
      if (!ok) continue;
      pathMatched = true;
      if (r.method === method || r.method === "*") return { route: r, params };
    }
    return { pathMatched };
  }

  async handle(req, res) {
    const url = new URL(req.url, `http://${HOST}`);
    const found = this.match(req.method, url.pathname);
    if (!found.route) {
      send(res, found.pathMatched ? 405 : 404, { error: `${req.method} ${url.pathname} not found` });
      return;
    }
    try {
      const rawBody = await readBody(req);
      const request = {
        method: req.method,
        path: url.pathname,
        params: found.params,
        query: url.searchParams,
        headers: req.headers,
        rawBody,
        body: parseBody(req, rawBody),
        req,
        res,
      };
      const result = await found.route.handler(request);
      if (result === HANDLED || res.writableEnded) return;
      if (result && result[REPLY]) send(res, result.status, result.body, result.headers);
      else send(res, 200, result === undefined ? { ok: true } : result);
    } catch (err) {
      if (err instanceof HttpError) {
        send(res, err.status, err.body);
      } else {
        console.error(`[${this.name}] ${req.method} ${url.pathname}:`, err);
        send(res, 500, { error: String(err?.message ?? err) });
      }
    }
  }
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on("data", (c) => {
      size += c.length;
      if (size > MAX_BODY_BYTES) {
        reject(new HttpError(413, "body too large"));
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

function parseBody(req, raw) {
  if (raw.length === 0) return undefined;
  const type = String(req.headers["content-type"] ?? "");
  if (!type.includes("json")) return undefined;
  try {
    return JSON.parse(raw.toString("utf8"));
  } catch {
    throw new HttpError(400, "body is not JSON");
  }
}

function send(res, status, body, headers = {}) {
  if (res.headersSent) return;
  const isBuffer = Buffer.isBuffer(body);
  const isText = typeof body === "string";
  const data = isBuffer || isText ? body : JSON.stringify(body);
  const type = isBuffer ? "application/octet-stream" : isText ? "text/plain; charset=utf-8" : "application/json";
  res.writeHead(status, { "Content-Type": type, ...headers });
  res.end(data);
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, HOST, () => resolve(server.address().port));
  });
}

async function loadModules(ctx) {
  const dir = path.join(here, "lib");
  const files = fs.readdirSync(dir).filter((f) => f.endsWith(".mjs")).sort();
  for (const file of files) {
    const mod = await import(pathToFileURL(path.join(dir, file)).href);
    if (typeof mod.install === "function") await mod.install(ctx);
  }
}

function createContext(opts, restServer) {
  const restRouter = new Router("rest");
  const logRouter = new Router("log");
  const io = {};
  for (const p of IO_PATHS) {
    io[p] = new IoServer(restServer, {
      path: p,
      serveClient: false,
      pingInterval: opts.pingInterval,
      pingTimeout: opts.pingTimeout,
      maxHttpBufferSize: MAX_MESSAGE_BYTES,
    });
    // Every module adds its own "connection" listener; there are more than Node's default ten.
    io[p].of("/").setMaxListeners(0);
  }
  const resetHooks = [];
  const listenHooks = [];
  const stopHooks = [];
  const fixtureCache = new Map();
  const recorder = new Recorder(io);
  resetHooks.push(() => recorder.reset());
  return {
    options: opts,
    io,
    ioPaths: IO_PATHS,
    ioFor(p) {
      const server = io[p ?? "/socket.io"];
      if (!server) throw new HttpError(400, `unknown socket path ${p}`);
      return server;
    },
    route: (method, pattern, handler) => restRouter.route(method, pattern, handler),
    routeLog: (method, pattern, handler) => logRouter.route(method, pattern, handler),
    // Every connection and every event clients sent, in arrival order.
    recorder,
    // Shared in-memory state; each module keeps its part under its own key.
    state: {},
    onReset: (fn) => resetHooks.push(fn),
    // fn() runs once the main ports listen and returns members to add to the ports line.
    onListen: (fn) => listenHooks.push(fn),
    onStop: (fn) => stopHooks.push(fn),
    listenHooks,
    stopHooks,
    reset: () => resetHooks.forEach((fn) => fn()),
    // A fresh copy of fixtures/<name>.json, so callers may change it freely.
    fixture(name) {
      if (!fixtureCache.has(name)) {
        const file = path.join(here, "fixtures", `${name}.json`);
        fixtureCache.set(name, fs.readFileSync(file, "utf8"));
      }
      return JSON.parse(fixtureCache.get(name));
    },
    HttpError,
    reply,
    HANDLED,
    routers: { rest: restRouter, log: logRouter },
  };
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  let ctx;
  // Registered before the Socket.IO servers attach: they take over their own paths and pass
  // every other request on to the listeners that were already there.
  const restServer = http.createServer((req, res) => ctx.routers.rest.handle(req, res));
  const logServer = http.createServer((req, res) => ctx.routers.log.handle(req, res));
  ctx = createContext(opts, restServer);
  await loadModules(ctx);

  const rest = await listen(restServer, opts.port);
  const log = await listen(logServer, opts.logPort);
  const extra = {};
  for (const fn of ctx.listenHooks) Object.assign(extra, await fn());
  process.stdout.write(JSON.stringify({ rest, log, ...extra }) + "\n");

  let stopping = false;
  const stop = (why) => {
    if (stopping) return;
    stopping = true;
    console.error(`test backend: stopping (${why})`);
    for (const server of Object.values(ctx.io)) server.close();
    for (const fn of ctx.stopHooks) {
      try {
        fn();
      } catch (err) {
        console.error("test backend: stop hook failed:", err);
      }
    }
    restServer.closeAllConnections?.();
    logServer.closeAllConnections?.();
    logServer.close();
    setTimeout(() => process.exit(0), 200).unref();
  };
  process.on("SIGTERM", () => stop("SIGTERM"));
  process.on("SIGINT", () => stop("SIGINT"));
  // A parent that talks to us through a pipe owns our lifetime: when it goes, so do we. A terminal
  // or /dev/null on stdin means we were started by hand or in the background.
  const stdin = fs.fstatSync(0);
  if (stdin.isFIFO() || stdin.isSocket()) {
    process.stdin.on("end", () => stop("stdin closed"));
    process.stdin.on("close", () => stop("stdin closed"));
    process.stdin.resume();
  }
}

main().catch((err) => {
  console.error("test backend failed to start:", err);
  process.exit(1);
});
