#pragma once
// The page that publishes a new moment or edits one: the text, the kept and the new pictures
// (four at most), and the request. A publish works on copies of both picture lists taken when it
// starts; the busy flag clears however the request ends.

#include "features/moments/profile_moment.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ProfileMomentsService;

class PublishMomentController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool publishing READ publishing NOTIFY changed)
    Q_PROPERTY(QStringList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY changed)
public:
    static constexpr int kLimit = 4;

    PublishMomentController(QString memberId, QString roomId, QString token, std::optional<ProfileMoment> moment,
                            QObject* parent = nullptr);

    bool editing() const { return m_moment.has_value(); }
    QString text() const { return m_text; }
    void setText(const QString& t);
    bool publishing() const { return m_publishing; }
    int imageCount() const { return int(m_kept.size() + m_new.size()); }
    QStringList keptImages() const { return m_kept; }
    QStringList newImages() const { return m_new; }
    // Addresses to draw, kept pictures first, then the new local files.
    QStringList tiles() const;
    ProfileMomentsService* service() const { return m_service; }

    // Whether a pick may open (toasts when the four places are taken).
    Q_INVOKABLE bool canPick();
    // Appends picked files (local paths or file: URLs) into the free places.
    Q_INVOKABLE void addImages(const QList<QUrl>& files);
    Q_INVOKABLE void addImagePaths(const QStringList& paths);
    // Removes the tile at that index (kept ones come first).
    Q_INVOKABLE void removeTile(int index);
    // Checks the content; for a new moment asks for the visibility (visibilityWanted), when
    // editing sends at once.
    Q_INVOKABLE void publish();
    Q_INVOKABLE void publishWith(const QString& visibility);
    // Leaves the page without a result.
    Q_INVOKABLE void close();

signals:
    void textChanged();
    void changed();
    void visibilityWanted();
    // The server stored the moment; the page closes after this.
    void published(const ProfileMoment& moment);
    void finished();

private:
    QString m_memberId, m_roomId, m_token;
    std::optional<ProfileMoment> m_moment;
    QString m_text;
    QStringList m_kept;
    QStringList m_new;
    bool m_publishing = false;
    bool m_closed = false;
    ProfileMomentsService* m_service;
};
