#pragma once
// Typed access to the user's protected settings (entry name, icon and passwords, chat text
// style, layout side, microphone sound) with one class-wide cache that the rest of the program
// reads without waiting. Objects hold no state of their own: every copy shares the cache.
// Also holds the fixed palettes of the colour choosers.

#include "local_key_value_db.h"
#include "remote_enter_icon_data.h"

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <memory>
#include <optional>

class GeneralInfo {
public:
    // Over the process's protected store.
    GeneralInfo();
    explicit GeneralInfo(std::shared_ptr<LocalKeyValueDB> db);

    // The cache: changed only by the reads and writes below, never cleared.
    static inline std::optional<QString> cachedUserName;
    static inline std::optional<QString> cachedUserPassword;
    static inline std::optional<QString> cachedRoomPassword;
    static inline RemoteEnterIconData userIcon;
    static inline double fontSize = 14.0;
    static inline std::optional<bool> cachedBold;
    static inline std::optional<bool> cachedItalic;
    static inline std::optional<bool> cachedUnderline;
    static inline QColor textColor = QColor(0, 0, 0);
    static inline std::optional<QString> cachedMicAudio;

    // The chat text palette (28 colours) and the room palette (30 colours).
    static const QList<QColor> msgColor;
    static const QList<QColor> roomColor;

    // Reads; each sets its cache field before completing. A stored flag other than "true" or
    // "false" (any case), a font size that is not a number or a colour component that is not an
    // integer fails the read and leaves the cache as it was.
    QFuture<Result<QString>> getUserName();
    QFuture<Result<QString>> getUserPassword();
    QFuture<Result<QString>> getRoomPassword();
    // The entry icon of Constants::enterIcons with the stored key, else the first one, else an
    // icon with every field absent.
    QFuture<Result<RemoteEnterIconData>> getUserIcon();
    // 14 when nothing is stored yet; that default is then stored.
    QFuture<Result<double>> getFontSize();
    QFuture<Result<bool>> getBold();
    QFuture<Result<bool>> getItalic();
    QFuture<Result<bool>> getUnderline();
    QFuture<Result<QColor>> getTextColor();
    QFuture<Result<QString>> getOnAndOFFMic();
    // The layout flag; not cached here.
    QFuture<Result<bool>> getLeft();

    // Writes; each stores first, then sets its cache field, and completes with true.
    QFuture<Result<bool>> setUserName(const QString& name);
    QFuture<Result<bool>> setUserPassword(const QString& password);
    QFuture<Result<bool>> setRoomPassword(const QString& password);
    // Fails, storing nothing, when the icon has no key.
    QFuture<Result<bool>> setUserIcon(const RemoteEnterIconData& icon);
    QFuture<Result<bool>> setLeft(bool left);
    QFuture<Result<bool>> setBold(bool bold);
    QFuture<Result<bool>> setItalic(bool italic);
    QFuture<Result<bool>> setUnderline(bool underline);
    QFuture<Result<bool>> setFontSize(double size);
    QFuture<Result<bool>> setTextColor(const QColor& color);
    // Stores the path, "" for none; the cache takes the value as given.
    QFuture<VoidResult> saveOnAndOFFMic(const std::optional<QString>& path);

    // Starts the reads of the user name, icon, room password, user password, font size, bold,
    // italic, underline and text colour, in this order, and returns without waiting.
    void inBegin();

    // The font size as stored: decimal text with ".0" for whole numbers ("14.0", "15.5").
    static QString fontSizeText(double size);

private:
    QFuture<Result<bool>> readFlag(const QString& key, bool fallback, std::optional<bool>* cache);
    QFuture<Result<bool>> writeFlag(const QString& key, bool value, std::optional<bool>* cache);
    QFuture<Result<QString>> readText(const QString& key, std::optional<QString>* cache);
    QFuture<Result<bool>> writeText(const QString& key, const QString& value, std::optional<QString>* cache);

    std::shared_ptr<LocalKeyValueDB> m_db;
};
