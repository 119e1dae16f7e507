#include "composer_model.h"

#include "composer_share.h"
#include "room_view_rules.h"

#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"

#include <QtCore/QPointer>
#include <QtQml/QQmlExtensionPlugin>

// The composer's view imports the voice-note module; whoever loads the composer gets it too.
Q_IMPORT_QML_PLUGIN(Morvex_VoiceNotePlugin)

namespace {
// Every composer of the window edits the controller's one text; this tells the others.
class SharedText : public QObject {
    Q_OBJECT
public:
    static SharedText& instance()
    {
        static SharedText hub;
        return hub;
    }
signals:
    void changed();
};
} // namespace

ComposerModel::ComposerModel(QObject* parent) : RoomViewModel(parent)
{
    connect(&SharedText::instance(), &SharedText::changed, this, &ComposerModel::textChanged);
    attach();
    // Whoever changes the controller's text (a menu putting a name in, the send clearing it),
    // every field shows it: the field and the controller hold one value.
    if (ChatBloc* b = bloc())
        b->msgController.onChanged = [] { emit SharedText::instance().changed(); };
}

void ComposerModel::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
    announceChanges(&ComposerModel::changed);
}

bool ComposerModel::canWrite() const
{
    // The composer's own room decides: its user's rights, and whether its open private partner
    // can receive.
    ChatBloc* b = bloc();
    if (!b)
        return false;
    return roomview::mayWrite(m_page, b->ownUser().get(), b->variant().privateTextFieldEnabled(RoomSession::instance()));
}

bool ComposerModel::emojiEnabled() const
{
    ChatBloc* b = bloc();
    return b && roomview::mayWrite(m_page, b->ownUser().get(), true, false);
}

bool ComposerModel::emojiShown() const { return KeyboardEmojiSession::instance().emojiPanelVisible; }

QString ComposerModel::text() const { return bloc() ? bloc()->msgController.text : QString(); }

QColor ComposerModel::background1() const { return bloc() ? bloc()->background1Color : QColor(Qt::transparent); }
QColor ComposerModel::background2() const { return bloc() ? bloc()->background2Color : QColor(Qt::red); }
QColor ComposerModel::textColor() const { return GeneralInfo::textColor; }

void ComposerModel::edit(const QString& text)
{
    ChatBloc* b = bloc();
    if (!b || b->msgController.text == text)
        return;
    b->msgController.setText(text);
    emit SharedText::instance().changed();
    if (m_page == 0)
        b->add(UserIsTyping{});
    if (!text.isEmpty())
        b->add(KeyboardVisibilitySwitcher{true});
}

bool ComposerModel::keyPressed(int key, int modifiers)
{
    const bool plain = roomview::isPlainEnter(key, modifiers);
    consolePrint(QStringLiteral("key pressed ") + QString::number(key)
                 + QStringLiteral(", enter with out enter or shift: ") + (plain ? QStringLiteral("true") : QStringLiteral("false")));
    if (!plain)
        return false;
    send();
    return true;
}

void ComposerModel::send()
{
    ChatBloc* b = bloc();
    // A user barred after typing keeps the text but cannot send it.
    if (!b || !canWrite())
        return;
    b->sendMsgBtn(m_page);
    emit SharedText::instance().changed();
    if (KeyboardEmojiSession::instance().emojiPanelVisible)
        b->add(EmojiVisibilitySwitcher{false});
}

void ComposerModel::fieldTapped()
{
    if (ChatBloc* b = bloc()) {
        b->add(EmojiVisibilitySwitcher{false});
        b->add(KeyboardVisibilitySwitcher{true});
    }
}

void ComposerModel::toggleEmoji()
{
    ChatBloc* b = bloc();
    const auto& own = MainUserSession::instance().user;
    consolePrint(QStringLiteral("ttt: ") + ((own && own->canPublicChat) ? QStringLiteral("true") : QStringLiteral("false")));
    if (!b || !emojiEnabled())
        return;
    if (KeyboardEmojiSession::instance().emojiPanelVisible) {
        b->add(EmojiVisibilitySwitcher{false});
        b->add(KeyboardVisibilitySwitcher{true});
        emit focusRequested();
    } else {
        b->add(KeyboardVisibilitySwitcher{false});
        b->msgFocusNode.unfocus();
        emit focusDropped();
        b->add(EmojiVisibilitySwitcher{true});
    }
}

void ComposerModel::share()
{
    ChatBloc* b = bloc();
    // The public page follows the permission rule; a private page does not test its flags here.
    if (!b || (m_page == 0 && !emojiEnabled()))
        return;
    composer_share::shareTapped(*b, m_page);
}

void ComposerModel::exit(const QSizeF& windowSize)
{
    ChatBloc* b = bloc();
    if (!b)
        return;
    const auto& flags = KeyboardEmojiSession::instance();
    if (flags.emojiPanelVisible) {
        b->add(EmojiVisibilitySwitcher{false});
        b->add(KeyboardVisibilitySwitcher{false});
        return;
    }
    // Every key stroke raises the keyboard flag, and a desktop has no on-screen keyboard to put
    // away first: the flag is cleared and the same press acts.
    if (flags.keyboardVisible)
        b->add(KeyboardVisibilitySwitcher{false});
    CurrentPageCubit* pages = b->currentPageCubit();
    if (pages && pages->currentIndex != 0) {
        pages->setNewPage(pages->currentIndex - 1);
        return;
    }
    QPointer<ComposerModel> self(this);
    b->onBack([self] {
        if (self)
            emit self->leaveConfirmed();
    }, windowSize);
}

void ComposerModel::refresh() { announceChanges(&ComposerModel::changed); }

#include "composer_model.moc"
