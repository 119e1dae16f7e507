#pragma once
// The open room's title as the title bar shows it: the text of the app-wide RoomTitleCubit, ""
// while no room window is open (and while that holder is not provided).

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class RoomTitleCubit;
class QQmlEngine;
class QJSEngine;

class RoomTitle : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RoomTitle)
    QML_SINGLETON
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    explicit RoomTitle(std::shared_ptr<RoomTitleCubit> holder, QObject* parent = nullptr);
    ~RoomTitle() override;

    // Looks the holder up among the root providers, which makes it on first use.
    static RoomTitle* create(QQmlEngine*, QJSEngine*);

    QString title() const;

signals:
    void titleChanged();

private:
    std::shared_ptr<RoomTitleCubit> m_holder;
};
