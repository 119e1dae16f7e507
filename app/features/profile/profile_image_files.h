#pragma once
// Files of profile pictures: the picture prepared for an upload, the file name an upload carries,
// the name a downloaded picture is saved under, and which server addresses may be loaded.

#include "core/functions/result.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace profile_images {

// The last component of a local path, split on both "/" and "\\".
QString uploadFileName(const QString& path);

// The file to upload for a picked picture: a name ending in ".gif" (exactly, lower case) is sent
// as picked; anything else is re-encoded as JPEG (quality 80) into tempDir under a new name
// "<base>-<unique>.jpg". Fails when the picture cannot be read or written.
Result<QString> prepareUpload(const QString& pickedPath, const QString& tempDir);

// The file name a downloaded picture is saved under in folder: the address's last path segment
// (query and fragment dropped) reduced to letters, digits, "-", "_" and ".", with the extension of
// the bytes' real image format; never empty, "." or ".."; a name already taken in folder gets a
// numbered suffix. Empty when the bytes are no image.
QString savedImageName(const QString& address, const QByteArray& bytes, const QString& folder);

// Writes the bytes into folder under savedImageName, never over an existing file; the written path.
Result<QString> saveImage(const QString& address, const QByteArray& bytes, const QString& folder);

// A picture address from the server that views may load: http(s) or a relative path under the
// REST base, or an inline data: image. "" for anything else (local files, other schemes).
QString pictureUrl(const QString& path);

} // namespace profile_images
