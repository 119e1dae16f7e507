#pragma once
// Giving part of one's likes balance to another registered member: who may give to whom, the
// dialog's state (amount, checks, sending, error) and the answer's reading. Success is only an
// answer with "ok": true; the users' like counts then come from the answer.

#include "features/chat/data/models/remote_user.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ProfileApi;

namespace profile_gift {

// The member file's "_id" when not empty, else "memberRef", else "".
QString memberId(const std::optional<RemoteUser>& user);
// Both users have a profile member id and the ids differ (false without a sender).
bool canSend(const std::optional<RemoteUser>& sender, const std::optional<RemoteUser>& receiver);
// The answer's message in the language: "msg"."ar"/"en" (an absent entry falls back to the other
// language, an empty one does not), else "error", else the fallback.
QString responseMessage(const QJsonObject& answer, bool arabic, const QString& fallback);
// An integer as it is, another number truncated, a text parsed; else the fallback.
std::optional<qint64> asInt(const QJsonValue& value, std::optional<qint64> fallback);

} // namespace profile_gift

class ProfileGiftController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the member list")
    Q_PROPERTY(QString receiverName READ receiverName CONSTANT)
    Q_PROPERTY(QString balanceText READ balanceText CONSTANT)
    Q_PROPERTY(bool arabic READ arabic CONSTANT)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
public:
    // Called after a successful gift with the two records carrying their new counts.
    using Done = std::function<void(const RemoteUser& sender, const RemoteUser& receiver)>;

    ProfileGiftController(RemoteUser sender, RemoteUser receiver, QString roomId, QString token, bool arabic,
                          QColor accent, QColor onAccent, QColor base, Done done, QObject* parent = nullptr);
    ~ProfileGiftController() override;

    // The dialog's texts in its language.
    Q_INVOKABLE QString text(const QString& key) const;

    QString receiverName() const { return m_receiver.username; }
    qint64 balance() const { return m_balance; }
    QString balanceText() const { return QString::number(m_balance); }
    bool arabic() const { return m_arabic; }
    QString amountText() const { return m_amountText; }
    void setAmountText(const QString& text);
    bool sending() const { return m_sending; }
    QString errorText() const { return m_errorText; }
    bool finished() const { return m_finished; }
    QColor accent() const { return m_accent; }
    QColor onAccent() const { return m_onAccent; }
    QColor background() const { return m_background; }
    void setTimeoutMs(int ms);

    Q_INVOKABLE void submit();
    // The view has closed: ignores a late answer and deletes this controller.
    Q_INVOKABLE void viewClosed();
    // The dialog closed (cancel, outside tap or success): a late answer is ignored.
    Q_INVOKABLE void dismiss();

signals:
    void changed();
    // The dialog is done and should close.
    void closeRequested();

private:
    RemoteUser m_sender;
    RemoteUser m_receiver;
    QString m_roomId;
    bool m_arabic;
    QColor m_accent, m_onAccent, m_background;
    Done m_done;
    ProfileApi* m_api;
    qint64 m_balance = 0;
    QString m_amountText;
    bool m_sending = false;
    bool m_finished = false;
    QString m_errorText;
};

// Opens the gift dialog from sender (the signed-in member) to receiver, or, when no gift can go
// between them, shows the registered-profiles notice. onSuccess runs after a gift was sent, with
// both records carrying their new like counts. The dialog, or null when it was not opened.
ProfileGiftController* showProfileGiftDialog(const RemoteUser& receiver, const std::optional<RemoteUser>& sender,
                                             const QString& roomId, const QString& token, const QColor& accent,
                                             const QColor& onAccent, const QColor& base,
                                             ProfileGiftController::Done onSuccess);
