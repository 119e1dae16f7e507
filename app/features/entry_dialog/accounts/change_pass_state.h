#pragma once
// The room code change form (ChangePassWidget): checks the four fields and sends the change of the
// room's password to the server.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class HttpClient;

class ChangePassState : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr const char* kPath = "room/change-room-password";

    explicit ChangePassState(QObject* parent = nullptr);

    // Validates, then sends PUT <REST base>/room/change-room-password. A success shows the green
    // toast and asks the view to close; a refusal shows the server's text; a failure the grey toast.
    Q_INVOKABLE void save(const QString& roomId, const QString& oldPassword, const QString& newPassword,
                          const QString& confirmation, const QString& code);

    // The text of a refusal: the answer's "msg_ar" in Arabic, else its "msg_en"; the answer as it
    // came when it is not a JSON object.
    static QString refusalText(const QByteArray& body, const QString& locale);

signals:
    void closeRequested();
    // An answer (or failure) arrived; tests wait on it.
    void finished(bool success);

private:
    HttpClient* m_client;
};
