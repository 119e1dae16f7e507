// The content report endpoint: POST /global/report (multipart). Records every report it gets;
// tests script its answer and read what arrived through /__test/report.

const DEFAULT_ANSWER = { status: 200, body: { ok: true, message: "تم إرسال البلاغ" } };

// The limits the service holds reports to; a report past them is refused with the reason.
const LIMITS = { messageLength: 4000, images: 5, imageBytes: 5 * 1024 * 1024, types: ["jpg", "jpeg", "png", "webp"] };

function limitError(entry) {
  if ((entry.fields.message ?? "").length > LIMITS.messageLength) return "message too long";
  const images = entry.files.filter((f) => f.field === "images");
  if (images.length > LIMITS.images) return "too many images";
  for (const f of images) {
    if (f.size === 0 || f.size > LIMITS.imageBytes) return "image too large";
    const ext = String(f.name ?? "").split(".").pop().toLowerCase();
    if (!LIMITS.types.includes(ext)) return "image type not allowed";
  }
  return null;
}

export function install(ctx) {
  const state = (ctx.state.report = { received: [], answer: DEFAULT_ANSWER, delayMs: 0 });
  const clear = () => {
    state.received = [];
    state.answer = DEFAULT_ANSWER;
    state.delayMs = 0;
  };
  ctx.onReset(clear);

  ctx.route("POST", "/global/report", async (req) => {
    const type = String(req.headers["content-type"] ?? "");
    const entry = { token: req.headers.token ?? null, contentType: type, fields: {}, fieldOrder: [], files: [] };
    if (type.startsWith("multipart/form-data")) {
      // The platform's own multipart reader (undici's Request.formData).
      const form = await new Request("http://report.invalid/", {
        method: "POST",
        headers: { "content-type": type },
        body: req.rawBody,
      }).formData();
      for (const [name, value] of form.entries()) {
        if (typeof value === "string") {
          entry.fields[name] = value;
          entry.fieldOrder.push(name);
        } else {
          const bytes = Buffer.from(await value.arrayBuffer());
          entry.files.push({ field: name, name: value.name, type: value.type, size: bytes.length, base64: bytes.toString("base64") });
        }
      }
    } else {
      entry.raw = req.rawBody.toString("utf8");
    }
    state.received.push(entry);
    const refused = limitError(entry);
    if (refused) return ctx.reply(400, { ok: false, message: refused });
    if (state.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, state.delayMs));
    const { status, body } = state.answer;
    return ctx.reply(status, body);
  });

  ctx.route("GET", "/__test/report", () => ({ received: state.received }));

  ctx.route("DELETE", "/__test/report", () => {
    clear();
    return { ok: true };
  });

  // {status, body, delayMs?}: how the endpoint answers from now on. A string body is sent as text.
  ctx.route("POST", "/__test/report", (req) => {
    const b = req.body ?? {};
    if (!Number.isInteger(b.status)) throw new ctx.HttpError(400, `"status" must be an integer`);
    state.answer = { status: b.status, body: b.body ?? {} };
    state.delayMs = Number.isInteger(b.delayMs) ? b.delayMs : 0;
    return { ok: true };
  });
}
