#pragma once
// Room sounds as files the media player can open by path: loadSound copies a sound asset into a
// new temporary file; SoundConfig describes one room sound and when it may play.

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <functional>
#include <optional>

struct SoundConfig {
    QString path;                      // the playable file
    std::optional<QString> settingKey; // the general setting that switches it; none: always on
    std::function<bool()> condition;   // an extra condition; empty: none
};

// Copies "assets/sounds/<fileName>" to "<temporary folder>/<milliseconds since the epoch>-<fileName>"
// and delivers that path; every call writes a new file. Fails with the underlying error when the
// asset is missing or the file cannot be written. fileName is a bare file name: one with a folder
// part is refused.
QFuture<Result<QString>> loadSound(const QString& fileName);
