#pragma once
// The one-line header over the public list (room name, serial, user count), as values for the view.

#include "core/functions/coalesced_call.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class ChatBloc;
struct RoomModel;

class RoomHeaderInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomName READ roomName NOTIFY changed)
    Q_PROPERTY(QString serial READ serial NOTIFY changed)
    Q_PROPERTY(int userCount READ userCount NOTIFY changed)
    Q_PROPERTY(bool decorated READ decorated NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor topBorder READ topBorder NOTIFY changed)
    Q_PROPERTY(QColor bottomBorder READ bottomBorder NOTIFY changed)
public:
    explicit RoomHeaderInfo(QObject* parent = nullptr);

    QString roomName() const;
    QString serial() const;
    int userCount() const;
    bool decorated() const;
    QColor background() const;
    QColor topBorder() const;
    QColor bottomBorder() const;

    // The text a tap copies; userWord is the translation of "User".
    Q_INVOKABLE QString copyText(const QString& userWord) const;
    // Copies it and shows "تم النسخ".
    Q_INVOKABLE void copy(const QString& userWord);

signals:
    void changed();

private:
    const RoomModel* currentRoom() const;

    QPointer<ChatBloc> m_bloc;
    // Announced once per burst of controller states.
    CoalescedCall m_changed{this, [this] { emit changed(); }};
};
