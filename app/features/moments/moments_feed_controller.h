#pragma once
// The moments feed of one member or of all rooms: loading, view counting, likes, the card menu's
// actions and the pages it opens (comments, publishing). One instance per feed view; results of
// requests and pages reach it only while it exists.

#include "features/moments/moment_comments_controller.h"
#include "features/moments/profile_moment.h"
#include "features/moments/publish_moment_controller.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ProfileMomentsService;
class QNetworkAccessManager;
struct RemoteUser;

// One row per moment card, every role ready to draw.
class MomentListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        IdRole = Qt::UserRole + 1, OwnerNameRole, AvatarRole, TimeRole, RoomChipRole, TextRole, ImagesRole,
        LikedRole, LikesRole, CommentsRole, ViewsRole, LikeBusyRole, MenuRole
    };
    using RowMaker = std::function<QVariant(const ProfileMoment&, int role)>;
    explicit MomentListModel(RowMaker maker, QObject* parent = nullptr) : QAbstractListModel(parent), m_maker(std::move(maker)) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<std::shared_ptr<ProfileMoment>>& rows() const { return m_rows; }
    void reset(QList<std::shared_ptr<ProfileMoment>> rows);
    void prepend(std::shared_ptr<ProfileMoment> row);
    void removeId(const QString& id);
    int rowOf(const QString& id) const;
    void refresh(const QString& id);

private:
    RowMaker m_maker;
    QList<std::shared_ptr<ProfileMoment>> m_rows;
};

class MomentsFeedController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY inputsChanged)
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY inputsChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY inputsChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY inputsChanged)
    Q_PROPERTY(bool isMe READ isMe WRITE setIsMe NOTIFY inputsChanged)
    Q_PROPERTY(bool isGlobal READ isGlobal WRITE setIsGlobal NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap profileData READ profileData WRITE setProfileData NOTIFY inputsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    Q_PROPERTY(bool canPublish READ canPublish NOTIFY inputsChanged)
    Q_PROPERTY(bool viewerHasFile READ viewerHasFile NOTIFY inputsChanged)
    Q_PROPERTY(QAbstractListModel* moments READ moments CONSTANT)
public:
    static constexpr double kViewedFraction = 0.65;

    explicit MomentsFeedController(QObject* parent = nullptr);
    ~MomentsFeedController() override;

    QString memberId() const { return m_memberId; }
    QString roomId() const { return m_roomId; }
    QString token() const { return m_token; }
    QString userId() const { return m_userId; }
    bool isMe() const { return m_isMe; }
    bool isGlobal() const { return m_isGlobal; }
    QVariantMap profileData() const { return m_profileData; }
    void setMemberId(const QString& v);
    void setRoomId(const QString& v);
    void setToken(const QString& v);
    void setUserId(const QString& v);
    void setIsMe(bool v);
    void setIsGlobal(bool v);
    void setProfileData(const QVariantMap& v);

    bool loading() const { return m_loading; }
    QString loadError() const { return m_loadError; }
    bool canPublish() const { return m_isMe && !m_isGlobal; }
    bool viewerHasFile() const;
    QAbstractListModel* moments() const { return m_model; }
    MomentListModel* momentModel() const { return m_model; }
    ProfileMomentsService* service() const { return m_service; }
    // Where saved images go; the user's documents folder unless a test sets another.
    void setSaveFolder(const QString& folder) { m_saveFolder = folder; }

    // Starts the first load once the view has set its inputs; later key changes reload by themselves.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    // A card reports its visible fraction; at 65 % the moment counts as viewed, once per feed.
    Q_INVOKABLE void reportVisibility(const QString& momentId, double fraction);
    Q_INVOKABLE void toggleLike(const QString& momentId);
    Q_INVOKABLE QStringList menuActions(const QString& momentId) const;
    Q_INVOKABLE void deleteMoment(const QString& momentId);
    Q_INVOKABLE void deleteMomentAndWarn(const QString& momentId);
    Q_INVOKABLE void sendWarning(const QString& targetRoomId, const QString& ownerUserId, const QString& text);
    Q_INVOKABLE void report(const QString& momentId);
    // The image paths a save offers; a save without a file toasts and gives none.
    Q_INVOKABLE QStringList downloadChoices(const QString& momentId);
    Q_INVOKABLE void saveImage(const QString& path);
    Q_INVOKABLE QString mediaUrl(const QString& path) const;
    Q_INVOKABLE QStringList imagesOf(const QString& momentId) const;
    // The pages the feed opens, each with its own controller bound to this feed's moment.
    Q_INVOKABLE MomentCommentsController* openComments(const QString& momentId);
    Q_INVOKABLE PublishMomentController* openPublish();
    Q_INVOKABLE PublishMomentController* openEdit(const QString& momentId);

    std::shared_ptr<ProfileMoment> momentById(const QString& id) const;
    // The "{id}" of a moment's paths, and the user a report of it names.
    QString memberIdFor(const ProfileMoment& m) const;
    QString targetUserIdFor(const ProfileMoment& m) const;
    bool viewerCanModerate() const;
    bool viewerCanModerate(const ProfileMoment& m) const;
    bool viewerCanEdit(const ProfileMoment& m) const;

signals:
    void inputsChanged();
    void stateChanged();
    // A moderator deletion named its publisher: ask for the warning's text.
    void warningWanted(const QString& targetRoomId, const QString& ownerUserId);
    void imageSaved(const QString& filePath);

private:
    void keyInputChanged();
    QVariant roleValue(const ProfileMoment& m, int role) const;

    QString m_memberId, m_roomId, m_token, m_userId;
    bool m_isMe = false;
    bool m_isGlobal = false;
    QVariantMap m_profileData;
    bool m_started = false;
    bool m_loading = true;
    QString m_loadError;
    quint64 m_loadGeneration = 0;
    QSet<QString> m_viewed;
    QSet<QString> m_likeInFlight;
    QString m_saveFolder;
    MomentListModel* m_model;
    ProfileMomentsService* m_service;
    QNetworkAccessManager* m_downloads = nullptr;
};
