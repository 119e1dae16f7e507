// The profile editor's endpoints: the information update, the profile and background pictures and
// the password change of a member's own profile. They write the profile store of profiles.mjs, so
// the next profile load shows what was saved, record every request there and obey its "fail the
// next request" switch. A member may change only the profile its token belongs to.

import { failIfArmed, memberEntry, profileStore, readMultipart, record, viewerOf } from "./profiles.mjs";

// The keys the information update may change, with the JSON type each must have.
const UPDATE_KEYS = {
  gender: "string",
  nickname: "string",
  relationship: "string",
  birthAddress: "string",
  birthDate: "string",
  liveAddress: "string",
  job: "string",
  bio: "string",
  about: "string",
  is_animated_text: "boolean",
  showCountry: "boolean",
  is_flash: "boolean",
  accept_photos: "boolean",
  screenshot: "boolean",
  is_full_bg: "boolean",
  is_shader_banner: "boolean",
  profile_entry_effect_enabled: "boolean",
  profile_entry_selected_slot: "number",
  is_girl: "boolean",
  name_color: "string",
  img_color: "string",
  bg_color: "string",
};
const COLOR = /^\d{1,3}\|\d{1,3}\|\d{1,3}$/;

function editorState(ctx) {
  const s = profileStore(ctx);
  if (!s.editor) s.editor = { passwords: new Map(), media: new Map() };
  return s.editor;
}

function refused(status, ar, en) {
  return { status, body: { ok: false, msg_ar: ar, msg_en: en } };
}

// The multipart form of a request; a form without any part (only its closing boundary) is empty.
async function readForm(req) {
  try {
    return await readMultipart(req);
  } catch (err) {
    if (!String(req.rawBody ?? "").includes("Content-Disposition")) return { fields: {}, fieldOrder: [], files: [] };
    throw err;
  }
}

export function install(ctx) {
  const { HttpError, HANDLED } = ctx;

  // Records the request, lets an armed failure answer, and checks that the token's member is the
  // member of the address before the handler runs.
  const route = (method, pattern, handler) =>
    ctx.route(method, pattern, async (req) => {
      const multipart = await readForm(req);
      record(ctx, req, multipart.files.length || multipart.fieldOrder.length ? { multipart } : {});
      if (failIfArmed(ctx, req)) return HANDLED;
      if (viewerOf(ctx, req) !== req.params.id) {
        req.res.writeHead(403, { "Content-Type": "application/json" });
        req.res.end(JSON.stringify({ ok: false, msg_ar: "غير مسموح", msg_en: "Not allowed" }));
        return HANDLED;
      }
      const answer = handler(req, multipart);
      req.res.writeHead(answer.status ?? 200, { "Content-Type": "application/json" });
      req.res.end(JSON.stringify(answer.body ?? answer));
      return HANDLED;
    });

  route("POST", "/member/:id/update", (req) => {
    const b = req.body;
    if (!b || typeof b !== "object") return refused(400, "طلب غير صالح", "Bad request");
    for (const [key, type] of Object.entries(UPDATE_KEYS)) {
      if (typeof b[key] !== type) return refused(400, `قيمة غير صالحة: ${key}`, `Bad value: ${key}`);
    }
    for (const key of ["name_color", "img_color", "bg_color"]) {
      if (!COLOR.test(b[key])) return refused(400, `لون غير صالح: ${key}`, `Bad colour: ${key}`);
    }
    const m = memberEntry(ctx, req.params.id);
    for (const key of Object.keys(UPDATE_KEYS)) m.profile[key] = b[key];
    return { ok: true };
  });

  // A picture request: a file part "img" replaces the picture, "delete" = "YES" removes it, and an
  // empty form changes nothing.
  const picture = (key) => (req, { fields, files }) => {
    const m = memberEntry(ctx, req.params.id);
    const file = files.find((f) => f.field === "img");
    if (file) {
      if (!file.name || /[\\/]/.test(file.name)) return refused(400, "اسم ملف غير صالح", "Bad file name");
      m.profile[key] = `uploads/profiles/${req.params.id}/${key}-${file.name}`;
    } else if (fields.delete === "YES") {
      m.profile[key] = "";
    }
    return { ok: true };
  };
  route("POST", "/member/:id/update-img", picture("img"));
  route("POST", "/member/:id/update-background", picture("background"));

  route("POST", "/member/:id/update-password", (req) => {
    const b = req.body ?? {};
    const passwords = editorState(ctx).passwords;
    const current = passwords.get(req.params.id);
    if (typeof b.new_password !== "string" || !b.new_password) {
      return refused(403, "كلمة السر الجديدة مطلوبة", "A new password is required");
    }
    if (current !== undefined && b.old_password !== current) {
      return refused(403, "كلمة السر القديمة غير صحيحة", "The old password is wrong");
    }
    passwords.set(req.params.id, b.new_password);
    return { ok: true };
  });

  // Test control. {memberId, password}: the member's current password.
  ctx.route("POST", "/__test/profile_editor/password", (req) => {
    const b = req.body ?? {};
    editorState(ctx).passwords.set(String(b.memberId ?? ""), String(b.password ?? ""));
    return { ok: true };
  });
  ctx.route("GET", "/__test/profile_editor/password/:id", (req) => ({
    password: editorState(ctx).passwords.get(req.params.id) ?? null,
  }));

  // {name, type, base64}: a media file served at /uploads/entry/{name} (entry-effect previews).
  ctx.route("POST", "/__test/profile_editor/media", (req) => {
    const b = req.body ?? {};
    if (typeof b.name !== "string" || !/^[\w.-]+$/.test(b.name)) throw new HttpError(400, `"name" must be a plain file name`);
    editorState(ctx).media.set(b.name, { type: String(b.type ?? "application/octet-stream"), bytes: Buffer.from(String(b.base64 ?? ""), "base64") });
    return { ok: true };
  });
  ctx.route("GET", "/uploads/entry/:name", (req) => {
    const file = editorState(ctx).media.get(req.params.name);
    if (!file) throw new HttpError(404, "no such file");
    req.res.writeHead(200, { "Content-Type": file.type, "Content-Length": file.bytes.length });
    req.res.end(file.bytes);
    return HANDLED;
  });
}
