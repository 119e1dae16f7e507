#pragma once
// Shared state, gate and loading of the administration's paged lists (bans, admin log, entry log,
// word filters). A subclass names its permission position and its list path; pages bind to the
// properties below and call next/previous.

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PagedListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a paged list is made by its page")
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY changed)
    // Inputs the page hands over before onInit.
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap user READ userMap WRITE setUserMap NOTIFY inputsChanged)
public:
    explicit PagedListController(QObject* parent = nullptr);
    // Room id, the acting user's token and the acting user.
    PagedListController(const QString& roomId, const QString& token, const QJsonObject& user, QObject* parent = nullptr);

    int itemCount() const { return m_itemCount; }
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    bool loading() const { return m_loading; }
    bool hasData() const { return m_hasData; }
    // The last page object received ("currentPage", "allPages", "itemsCount", "data").
    const QJsonObject& payload() const { return m_payload; }
    // The payload's "data" rows; empty when missing.
    QVariantList rows() const;
    bool canGoNext() const { return m_hasData && m_currentPage < m_pageCount; }
    bool canGoPrevious() const { return m_hasData && m_currentPage > 1; }

    QString roomId() const { return m_roomId; }
    void setRoomId(const QString& roomId);
    const QString& token() const { return m_token; }
    const QJsonObject& user() const { return m_user; }
    QVariantMap userMap() const { return m_user.toVariantMap(); }
    // Also takes the token from the user's "token".
    void setUserMap(const QVariantMap& user);

    // Loads page 1.
    Q_INVOKABLE void onInit();
    // The gate, the request and the update; the last answer to arrive sets the page.
    QFuture<void> load(int page);
    Q_INVOKABLE void loadPage(int page) { load(page); }
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

    // GET of one page: the answer's "data" on 200; on any other status an empty object (or
    // nothing where refusalGivesEmpty() is false); nothing on a transport error or a bad body.
    QFuture<std::optional<QJsonObject>> fetch(int page, const QString& roomId, const QString& token) const;

    // The right that opens the list, and its path under "room_admin/<room>/".
    virtual int permissionPosition() const = 0;
    virtual QString listPath() const = 0;

signals:
    void changed();
    void inputsChanged();

protected:
    // Whether a refused page empties the list (true) or counts as a failed load (false).
    virtual bool refusalGivesEmpty() const { return true; }
    // Called after each page that arrived, before changed(); subclasses refresh their models.
    virtual void pageArrived() {}

private:
    void applyPayload(const QJsonObject& payload);

    int m_itemCount = 0;
    int m_currentPage = 1;
    int m_pageCount = 1;
    QString m_roomId;
    QString m_token;
    QJsonObject m_user;
    bool m_loading = true;
    bool m_hasData = false;
    QJsonObject m_payload;
};
