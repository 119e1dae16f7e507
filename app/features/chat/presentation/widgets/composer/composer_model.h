#pragma once
// What ComposerBar binds to: whether the own user may write on its page, the shared text of every
// composer of the room window, and the send, Enter, emoji and exit actions. The text lives in the
// room controller, so text typed on one page is there on every other page.

#include "room_view_model.h"

#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class ComposerModel : public RoomViewModel {
    Q_OBJECT
    QML_ELEMENT
    // 0 is the public chat; any other value the open private chat.
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    // The field, the send button and Enter all follow this.
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)
    // The emoji button: the page's flags alone.
    Q_PROPERTY(bool emojiEnabled READ emojiEnabled NOTIFY changed)
    Q_PROPERTY(bool emojiShown READ emojiShown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QColor background1 READ background1 NOTIFY changed)
    Q_PROPERTY(QColor background2 READ background2 NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
public:
    explicit ComposerModel(QObject* parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page);
    bool canWrite() const;
    bool emojiEnabled() const;
    bool emojiShown() const;
    QString text() const;
    QColor background1() const;
    QColor background2() const;
    QColor textColor() const;

    // The field's text changed by typing.
    Q_INVOKABLE void edit(const QString& text);
    // A key-down in the field; true when it was used (a plain Enter sends and breaks no line).
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    Q_INVOKABLE void send();
    Q_INVOKABLE void fieldTapped();
    Q_INVOKABLE void toggleEmoji();
    // The share button: the share menu, or on a private page the visitor's alert.
    Q_INVOKABLE void share();
    // windowSize is passed on to the leave confirmation.
    Q_INVOKABLE void exit(const QSizeF& windowSize);

signals:
    void pageChanged();
    void changed();
    void textChanged();
    // The user agreed to leave the room; the room window runs its back action.
    void leaveConfirmed();
    void focusRequested();
    void focusDropped();

protected:
    void refresh() override;

private:
    int m_page = 0;
};
