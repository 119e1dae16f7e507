#pragma once
// The speaker strip at the top of the room tab: one avatar per heard peer whose user is a current
// speaker, numbered from 1 in level-map order, ringed while the level is above 0.08.

#include "features/chat/data/models/remote_user.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SpeakerStripModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RoomView")
public:
    enum Role { UserIdRole = Qt::UserRole + 1, ImageRole, PositionRole, RingRole, MutedRole, PictureRole };
    static constexpr double kRingLevel = 0.08;

    struct Speaker {
        QString userId;
        QString img;
        // How img is drawn: "plain" (a visitor's picture, 28 by 28), "member" (a member file's
        // picture, 32 by 32) or "thumbnail" (the built-in picture; img is empty).
        QString picture = QStringLiteral("thumbnail");
        int position = 0;
        bool ring = false;
        bool muted = false;
    };

    // The user of a media peer name: the joined user of that "username", else the own user.
    static std::optional<RemoteUser> getUser(const QString& name, const QList<RemoteUser>& joined,
                                             const RemoteUser* own);
    static QList<Speaker> build(const QMap<QString, double>& levels, const QStringList& speakerQueue,
                                const QStringList& mutedSpeakers, const QList<RemoteUser>& joined,
                                const RemoteUser* own);

    using QAbstractListModel::QAbstractListModel;
    void setSpeakers(const QList<Speaker>& speakers);
    const QList<Speaker>& speakers() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Speaker> m_rows;
};
