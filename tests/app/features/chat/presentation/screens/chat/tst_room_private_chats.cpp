// The room window with several private chats open at once, in the test backend's room: which chat
// the next message goes to (as the backend received it), which rows each tab shows, that the shown
// tab and the current page are one value, replies that belong to their chat, the private-tab
// teardown, the private-chat alert and names put into the composer by the user-row menu.

#include "room_window_fixture.h"

#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/widgets/fonts.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/chat/presentation/screens/chat/room_view.h"
#include "features/chat/presentation/widgets/messages/message_actions.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"
#include "features/root/root_providers.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <atomic>

namespace {

QJsonObject ref(const QString& id, const QString& name)
{
    return {{QStringLiteral("_id"), id}, {QStringLiteral("username"), name}, {QStringLiteral("type"), 0}};
}

// The key of the stored chat with that partner; chats written to the user here get keys the
// backend keeps no messages for.
QString chatKeyFor(const QString& partnerId)
{
    for (const PrivateChatModel& chat : PrivateChatSession::instance().chats) {
        if (PrivateChatBloc::getPartner(chat).id == partnerId)
            return chat.key;
    }
    return QStringLiteral("chat-made-") + partnerId;
}

RemoteUser member(const QString& id, const QString& name)
{
    RemoteUser u;
    u.id = id;
    u.username = name;
    u.canPrivateChat = true;
    u.serverCanPrivateChat = true;
    u.canPublicChat = true;
    u.serverCanPublicChat = true;
    return u;
}

} // namespace

class TstRoomPrivateChats : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    QList<QPointer<CustomAlert>> m_alerts;
    int m_sent = 0;

    RoomView* view() const { return f.view(); }
    RoomTabsModel* tabs() const { return view()->tabs(); }
    QQuickItem* shown(const QString& name) const { return quick_probe::shown(f.window->contentItem(), name); }

    // The backend's stored chats: their partners (the own user is neither chat's first user).
    static inline const QString kLoaded1 = QStringLiteral("u-1001");
    static inline const QString kLoaded2 = QStringLiteral("u-3001");

    void load()
    {
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        // The window loads the stored chats when it opens; each gets its tab from that answer.
        QTRY_VERIFY(tabs()->indexOfValue(kLoaded1) > 0 && tabs()->indexOfValue(kLoaded2) > 0);
    }

    // The message pane of a private tab's view, by chat key.
    QQuickItem* paneOf(const QString& chatKey) const
    {
        QList<QQuickItem*> chatSlots;
        quick_probe::collect(f.window->contentItem(), QStringLiteral("privateChatSlot"), chatSlots);
        for (QQuickItem* slot : chatSlots) {
            QQuickItem* body = slot->property("item").value<QQuickItem*>();
            if (body && body->property("chatKey").toString() == chatKey)
                return body->property("pane").value<QQuickItem*>();
        }
        return nullptr;
    }
    // Its rows, and the list that draws them.
    RoomMessagesModel* rowsOf(const QString& chatKey) const
    {
        QQuickItem* pane = paneOf(chatKey);
        return pane ? pane->property("model").value<RoomMessagesModel*>() : nullptr;
    }
    QQuickItem* listOf(const QString& chatKey) const
    {
        QQuickItem* pane = paneOf(chatKey);
        return pane ? pane->property("list").value<QQuickItem*>() : nullptr;
    }
    int privateViews() const
    {
        QList<QQuickItem*> chatSlots;
        quick_probe::collect(f.window->contentItem(), QStringLiteral("privateChatSlot"), chatSlots);
        return int(chatSlots.size());
    }

    // The partner messages the user: a new chat gets a tab, a known chat a new row.
    void partnerWrites(const QString& partnerId, const QString& name, const QString& text, bool withIds = true)
    {
        QJsonObject body{{QStringLiteral("msg"), text}, {QStringLiteral("style"), QStringLiteral("15|000|0|0|0|1")},
                         {QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("user"), ref(partnerId, name)}};
        QJsonObject msg{{QStringLiteral("chatRef"), QStringLiteral("pc-") + partnerId},
                        {QStringLiteral("userRef"), partnerId}, {QStringLiteral("body"), body}};
        if (withIds) {
            const QString id = QStringLiteral("pm-") + QString::number(++m_sent);
            msg.insert(QStringLiteral("_id"), id);
            body.insert(QStringLiteral("key"), QStringLiteral("k-") + id);
            msg.insert(QStringLiteral("body"), body);
        }
        const QJsonObject chat{{QStringLiteral("_id"), QStringLiteral("pc-") + partnerId},
                               {QStringLiteral("key"), chatKeyFor(partnerId)},
                               {QStringLiteral("newMsgs"), 0},
                               {QStringLiteral("user1Ref"), ref(partnerId, name)},
                               {QStringLiteral("user2Ref"), ref(f.room->ownId, QStringLiteral("Tester"))}};
        f.room->serverEmits(QStringLiteral("new-private-msg"), QJsonObject{{QStringLiteral("chat"), chat}, {QStringLiteral("msg"), msg}});
    }

    // The user opens a chat with a member from a menu.
    void userOpens(const QString& partnerId)
    {
        const auto& me = MainUserSession::instance().user;
        f.room->privateChats->add(CreateUserPrivateChat{CreatePrivateChatModel{me->token, RoomSession::instance().roomModel->id, partnerId}});
    }

    // Types into the shown composer and sends with its button.
    void typeAndSend(const QString& text)
    {
        QQuickItem* field = shown(QStringLiteral("composerField"));
        QVERIFY(field);
        QVERIFY2(field->isEnabled(), "the composer of the shown page is disabled");
        field->setProperty("text", text);
        QQuickItem* send = shown(QStringLiteral("composerSend"));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint());
    }

    // Sends a probe and answers the chat key it went to ("" for the public chat) and its payload.
    QJsonObject sendProbe(const QString& text)
    {
        const int privateBefore = f.room->receivedCount(QStringLiteral("send-msg-private"));
        const int publicBefore = f.room->receivedCount(QStringLiteral("send-msg"));
        typeAndSend(text);
        const bool arrived = QTest::qWaitFor([&] {
            return f.room->receivedCount(QStringLiteral("send-msg-private")) + f.room->receivedCount(QStringLiteral("send-msg"))
                   > privateBefore + publicBefore;
        }, 10000);
        if (!arrived)
            return {};
        QTest::qWait(100);
        const bool isPrivate = f.room->receivedCount(QStringLiteral("send-msg-private")) > privateBefore;
        const QJsonArray all = f.room->received(isPrivate ? QStringLiteral("send-msg-private") : QStringLiteral("send-msg"));
        QJsonObject payload = all.last()[QStringLiteral("args")][0].toObject();
        payload.insert(QStringLiteral("_private"), isPrivate);
        return payload;
    }

    // The next message goes to that chat (a partner id; "" is the public chat) and no other, and
    // the tab row, the page holder, the shown chat and the composer's page agree.
    void expectTarget(const QString& partnerId, const QString& probe)
    {
        const int index = partnerId.isEmpty() ? 0 : tabs()->indexOfValue(partnerId);
        QVERIFY2(index >= 0, qPrintable(partnerId));
        QCOMPARE(tabs()->currentIndex(), index);
        QCOMPARE(f.room->page->currentIndex, index);
        QQuickItem* composer = quick_probe::shown(f.window->contentItem(), QStringLiteral("composerSlot"));
        QVERIFY(composer);
        QVERIFY(composer->property("item").value<QQuickItem*>());
        QCOMPARE(composer->property("item").value<QQuickItem*>()->property("page").toInt(), index);
        const auto& chat = PrivateChatSession::instance().chat;
        if (partnerId.isEmpty()) {
            QVERIFY(!chat || tabs()->currentIndex() == 0);
        } else {
            QVERIFY(chat);
            QCOMPARE(chat->key, chatKeyFor(partnerId));
        }
        const QJsonObject sent = sendProbe(probe);
        QVERIFY2(!sent.isEmpty(), "nothing reached the backend");
        QCOMPARE(sent.value(QStringLiteral("_private")).toBool(), !partnerId.isEmpty());
        QCOMPARE(sent.value(QStringLiteral("msg")).toString(), probe);
        if (partnerId.isEmpty())
            QCOMPARE(sent.value(QStringLiteral("chat")).toString(), RoomSession::instance().roomModel->mainChat);
        else
            QCOMPARE(sent.value(QStringLiteral("key")).toString(), chatKeyFor(partnerId));
        // The own row shows in that chat's tab only.
        if (!partnerId.isEmpty())
            QTRY_COMPARE(quick_probe::rowsMentioning(rowsOf(chatKeyFor(partnerId)), probe), 1);
    }

    // Each tab shows exactly the texts of its own chat among all texts seen so far.
    void expectRows(const QHash<QString, QStringList>& byPartner)
    {
        QStringList all;
        for (const QStringList& texts : byPartner)
            all << texts;
        for (auto it = byPartner.cbegin(); it != byPartner.cend(); ++it) {
            RoomMessagesModel* rows = rowsOf(chatKeyFor(it.key()));
            QVERIFY2(rows, qPrintable(it.key()));
            for (const QString& text : all) {
                const int expected = it.value().contains(text) ? 1 : 0;
                QTRY_COMPARE_WITH_TIMEOUT(quick_probe::rowsMentioning(rows, text), expected, 5000);
            }
        }
    }

    void clickTab(const QString& partnerId)
    {
        QQuickItem* tab = nullptr;
        QTRY_VERIFY((tab = shown(QStringLiteral("tab_") + partnerId)));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, tab->mapToScene(QPointF(8, tab->height() / 2)).toPoint());
        QTRY_COMPARE(tabs()->currentIndex(), tabs()->indexOfValue(partnerId));
    }

    void clickItem(const QString& name)
    {
        QQuickItem* item = nullptr;
        QTRY_VERIFY2((item = shown(name)), qPrintable(name));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Chooses "reply" on the row of that chat that mentions the text, as the bubble menu does.
    void replyTo(const QString& partnerId, const QString& text)
    {
        RoomMessagesModel* rows = rowsOf(chatKeyFor(partnerId));
        QVERIFY(rows);
        for (int i = 0; i < rows->rowCount(); ++i) {
            const QVariantMap row = rows->data(rows->index(i), RoomMessagesModel::RowRole).toMap();
            if (QJsonDocument(QJsonObject::fromVariantMap(row)).toJson().contains(text.toUtf8())) {
                MessageActions actions;
                actions.chooseContent(QStringLiteral("4"), row);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no row with ") + text));
    }

    QString replyBannerTitle() const
    {
        QQuickItem* banner = shown(QStringLiteral("composerReplyBanner"));
        return banner ? banner->property("reply").toMap().value(QStringLiteral("summary")).toString() : QString();
    }

    void grab(const QString& name) { f.grab(name); }

private slots:
    void initTestCase()
    {
        f.startBackend();
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString& name, const QVariantMap& args) {
                    if (name == CustomAlert::kDialogName)
                        m_alerts << qobject_cast<CustomAlert*>(args.value(QStringLiteral("alert")).value<QObject*>());
                });
    }

    void init()
    {
        f.prepare();
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        // A third partner who is in the room and may write privately; the fixture has two.
        RoomSession::instance().joinedUsers.append(member(QStringLiteral("u-guest"), QStringLiteral("Guest")));
        m_alerts.clear();
        load();
    }

    void cleanup() { f.tearDown(); }

    // Three private tabs, one opened by the user and two by other members, in both orders.
    void threeTabs_data()
    {
        QTest::addColumn<bool>("userFirst");
        QTest::newRow("user opens first") << true;
        QTest::newRow("members write first") << false;
    }

    void threeTabs()
    {
        QFETCH(bool, userFirst);
        const QString master = QStringLiteral("u-master");
        const QString admin = QStringLiteral("u-admin");
        const QString guest = QStringLiteral("u-guest");
        QHash<QString, QStringList> texts{{master, {}}, {admin, {}}, {guest, {}}};

        expectTarget({}, QStringLiteral("public before"));

        auto userOpensMaster = [&] {
            userOpens(master);
            QTRY_COMPARE(tabs()->indexOfValue(master) > 0, true);
            // The chat the user opened is shown at once.
            QTRY_COMPARE(tabs()->currentIndex(), tabs()->indexOfValue(master));
            QTRY_VERIFY(rowsOf(chatKeyFor(master)) && rowsOf(chatKeyFor(master))->loaded());
        };
        auto membersWrite = [&](const QString& expectShown) {
            partnerWrites(admin, QStringLiteral("Lina"), QStringLiteral("hello from Lina"));
            QTRY_VERIFY(tabs()->indexOfValue(admin) > 0);
            texts[admin] << QStringLiteral("hello from Lina");
            partnerWrites(guest, QStringLiteral("Guest"), QStringLiteral("hello from Guest"));
            QTRY_VERIFY(tabs()->indexOfValue(guest) > 0);
            texts[guest] << QStringLiteral("hello from Guest");
            QTRY_VERIFY(rowsOf(chatKeyFor(admin)) && rowsOf(chatKeyFor(admin))->loaded());
            QTRY_VERIFY(rowsOf(chatKeyFor(guest)) && rowsOf(chatKeyFor(guest))->loaded());
            // New tabs opened by others load their rows but never take the shown chat.
            expectTarget(expectShown, QStringLiteral("after members wrote"));
            if (!expectShown.isEmpty())
                texts[expectShown] << QStringLiteral("after members wrote");
        };

        if (userFirst) {
            userOpensMaster();
            expectTarget(master, QStringLiteral("to master 1"));
            texts[master] << QStringLiteral("to master 1");
            membersWrite(master);
        } else {
            membersWrite({});
            userOpensMaster();
            expectTarget(master, QStringLiteral("to master 1"));
            texts[master] << QStringLiteral("to master 1");
        }
        // The three chats' views beside those of the two stored chats.
        QCOMPARE(privateViews(), 5);
        expectRows(texts);

        // Receiving in each chat, the shown one included; the partner's second message without
        // any id or client id is added after the first, not in its place.
        partnerWrites(master, QStringLiteral("سامي"), QStringLiteral("master answers"), false);
        partnerWrites(master, QStringLiteral("سامي"), QStringLiteral("master again"), false);
        partnerWrites(admin, QStringLiteral("Lina"), QStringLiteral("Lina again"));
        partnerWrites(guest, QStringLiteral("Guest"), QStringLiteral("Guest again"));
        texts[master] << QStringLiteral("master answers") << QStringLiteral("master again");
        texts[admin] << QStringLiteral("Lina again");
        texts[guest] << QStringLiteral("Guest again");
        expectRows(texts);
        // Tabs not shown blink for their new messages; the shown one does not.
        QTRY_VERIFY(tabs()->isUnread(admin) && tabs()->isUnread(guest));
        QVERIFY(!tabs()->isUnread(master));
        // A tab never shown keeps its rows without drawing them; shown, it draws them all.
        QVERIFY(listOf(chatKeyFor(admin)));
        QCOMPARE(listOf(chatKeyFor(admin))->property("count").toInt(), 0);
        QVERIFY(rowsOf(chatKeyFor(admin))->rowCount() > 0);

        // Sending in each tab goes to that tab's chat.
        clickTab(admin);
        QTRY_COMPARE(listOf(chatKeyFor(admin))->property("count").toInt(), rowsOf(chatKeyFor(admin))->rowCount());
        QVERIFY(!tabs()->isUnread(admin));
        expectTarget(admin, QStringLiteral("to Lina"));
        texts[admin] << QStringLiteral("to Lina");
        clickTab(guest);
        expectTarget(guest, QStringLiteral("to Guest"));
        texts[guest] << QStringLiteral("to Guest");
        clickTab(master);
        expectTarget(master, QStringLiteral("to master 2"));
        texts[master] << QStringLiteral("to master 2");
        expectRows(texts);

        // Replies: chosen in one chat, shown above its composer only, sent only from it.
        replyTo(admin, QStringLiteral("Lina again"));
        QTRY_VERIFY(!f.room->privateChats->replayMsgs.isEmpty());
        QVERIFY(!shown(QStringLiteral("composerReplyBanner")));
        QJsonObject sent = sendProbe(QStringLiteral("no quote for master"));
        QCOMPARE(sent.value(QStringLiteral("key")).toString(), chatKeyFor(master));
        QVERIFY(sent.value(QStringLiteral("replay")).isNull() || sent.value(QStringLiteral("replay")).isUndefined());
        texts[master] << QStringLiteral("no quote for master");
        clickTab(admin);
        QTRY_COMPARE(replyBannerTitle(), QStringLiteral("Lina again"));
        sent = sendProbe(QStringLiteral("quoting Lina"));
        QCOMPARE(sent.value(QStringLiteral("key")).toString(), chatKeyFor(admin));
        QCOMPARE(sent.value(QStringLiteral("replay")).toObject().value(QStringLiteral("msg")).toString(), QStringLiteral("Lina again"));
        texts[admin] << QStringLiteral("quoting Lina");
        // Sent once: the banner and the target are gone.
        QTRY_VERIFY(!shown(QStringLiteral("composerReplyBanner")));
        // The public chat's reply is its own as well.
        clickTab(QStringLiteral("all"));
        QVERIFY(!shown(QStringLiteral("composerReplyBanner")));

        // A reply chosen and cancelled with the banner's control quotes nothing.
        clickTab(guest);
        replyTo(guest, QStringLiteral("Guest again"));
        QTRY_COMPARE(replyBannerTitle(), QStringLiteral("Guest again"));
        clickItem(QStringLiteral("replyCancel"));
        QTRY_VERIFY(!shown(QStringLiteral("composerReplyBanner")));
        sent = sendProbe(QStringLiteral("after cancel"));
        QCOMPARE(sent.value(QStringLiteral("key")).toString(), chatKeyFor(guest));
        QVERIFY(sent.value(QStringLiteral("replay")).isNull() || sent.value(QStringLiteral("replay")).isUndefined());
        texts[guest] << QStringLiteral("after cancel");

        // A reply left in a chat whose tab then closes is forgotten with it.
        replyTo(admin, QStringLiteral("Lina again"));
        QTRY_VERIFY(f.room->privateChats->replayMsgs.contains(chatKeyFor(admin)));

        // Closing a tab that is not shown drops only that chat: the shown chat, its rows and the
        // other tab's rows stay.
        clickItem(QStringLiteral("closeTab_") + admin);
        QTRY_VERIFY(tabs()->indexOfValue(admin) < 0);
        texts.remove(admin);
        QTRY_COMPARE(privateViews(), 4);
        QVERIFY(!f.room->privateChats->replayMsgs.contains(chatKeyFor(admin)));
        QTest::qWait(300); // the delete answer arrives and must not touch the other views
        expectRows(texts);
        expectTarget(guest, QStringLiteral("guest after close"));
        texts[guest] << QStringLiteral("guest after close");

        // The composer's exit control on a private tab shows the tab one lower: page and tab move
        // together, and so do the next message and the bubble menus' page.
        KeyboardEmojiSession::instance().keyboardVisible = false;
        KeyboardEmojiSession::instance().emojiPanelVisible = false;
        const int from = tabs()->currentIndex();
        clickItem(QStringLiteral("composerExit"));
        QTRY_COMPARE(tabs()->currentIndex(), from - 1);
        const QString lower = tabs()->valueAt(from - 1);
        QCOMPARE(f.room->page->currentIndex, from - 1);
        // The stored chats' partners are not in the room: nothing can be written to them.
        if (lower != kLoaded1 && lower != kLoaded2) {
            expectTarget(lower == QLatin1String("all") ? QString() : lower, QStringLiteral("after exit"));
            if (lower != QLatin1String("all"))
                texts[lower] << QStringLiteral("after exit");
        }
        expectRows(texts);
    }

    // Closing a tab through its cross keeps the shown tab, whether the closed one stands before
    // or after it; the closed chat is deleted on the backend.
    void closingAnotherTabKeepsTheShownOne_data()
    {
        QTest::addColumn<bool>("closedAfterShown");
        QTest::newRow("closed tab after the shown one") << true;
        QTest::newRow("closed tab before the shown one") << false;
    }
    void closingAnotherTabKeepsTheShownOne()
    {
        QFETCH(bool, closedAfterShown);
        const QString shownPartner = closedAfterShown ? kLoaded1 : kLoaded2;
        const QString closedPartner = closedAfterShown ? kLoaded2 : kLoaded1;
        const QString closedKey = chatKeyFor(closedPartner);
        clickTab(shownPartner);
        clickItem(QStringLiteral("closeTab_") + closedPartner);
        QTRY_VERIFY(tabs()->indexOfValue(closedPartner) < 0);
        auto deletes = [this] {
            return f.backend->control("GET", QStringLiteral("/__test/chat/received?operation=private-chat-delete"))
                .toObject().value(QStringLiteral("received")).toArray();
        };
        QTRY_COMPARE(deletes().size(), 1);
        QCOMPARE(deletes().first()[QStringLiteral("params")][QStringLiteral("chatKey")].toString(), closedKey);
        QTest::qWait(300);
        // The tab row, the page, the composer's page and the shown chat still agree on it.
        QCOMPARE(tabs()->valueAt(tabs()->currentIndex()), shownPartner);
        QCOMPARE(f.room->page->currentIndex, tabs()->currentIndex());
        QQuickItem* composer = quick_probe::shown(f.window->contentItem(), QStringLiteral("composerSlot"));
        QVERIFY(composer && composer->property("item").value<QQuickItem*>());
        QCOMPARE(composer->property("item").value<QQuickItem*>()->property("page").toInt(), tabs()->currentIndex());
        QVERIFY(PrivateChatSession::instance().chat);
        QCOMPARE(PrivateChatSession::instance().chat->key, chatKeyFor(shownPartner));
    }

    // The reply banner above the composer, in both languages.
    void replyBannerScreens_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }

    void replyBannerScreens()
    {
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        partnerWrites(QStringLiteral("u-admin"), QStringLiteral("Lina"), QStringLiteral("مرحبا، هل أنت في الغرفة؟"));
        QTRY_VERIFY(tabs()->indexOfValue(QStringLiteral("u-admin")) > 0);
        clickTab(QStringLiteral("u-admin"));
        QTRY_COMPARE(quick_probe::rowsMentioning(rowsOf(chatKeyFor(QStringLiteral("u-admin"))), QStringLiteral("مرحبا")), 1);
        replyTo(QStringLiteral("u-admin"), QStringLiteral("مرحبا"));
        QTRY_VERIFY(shown(QStringLiteral("composerReplyBanner")));
        QVERIFY(shown(QStringLiteral("replyCancel")));
        grab(QStringLiteral("room_reply_banner_private_") + locale);
    }

    // Each failed private-chat creation shows one alert with the server's text.
    void eachFailureShowsOneAlert()
    {
        f.backend->control("POST", "/__test/chat/answer",
                           QJsonObject{{QStringLiteral("operation"), QStringLiteral("private-chat-create")},
                                       {QStringLiteral("status"), 403},
                                       {QStringLiteral("body"), QJsonObject{{QStringLiteral("json"),
                                                                             QJsonObject{{QStringLiteral("ok"), false},
                                                                                         {QStringLiteral("msg_en"), QStringLiteral("Private chat is closed")},
                                                                                         {QStringLiteral("msg_ar"), QStringLiteral("الخاص مغلق")}}}}}});
        const int tabCount = tabs()->rowCount();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            // Saving the settings inside the room raises the settings-changed flag: each failure
            // still shows its alert.
            if (attempt == 2)
                f.room->bloc->settingsChanged = true;
            userOpens(QStringLiteral("u-master"));
            QTRY_COMPARE(m_alerts.size(), attempt);
            QVERIFY(m_alerts.last());
            QCOMPARE(m_alerts.last()->message(), QStringLiteral("Private chat is closed"));
            QCOMPARE(tabs()->rowCount(), tabCount);
            // The user closes it with its button; the dialog host then lets it go.
            m_alerts.last()->press();
            m_alerts.last()->dismissed();
            QTRY_VERIFY(!m_alerts.last());
        }
    }

    // A message written in the room window is sent once the frame that shows its row has been
    // drawn, not on the loop's next turn before it.
    void sendWaitsForTheDrawnFrame()
    {
        std::atomic<int> frames{0};
        const auto counting = connect(f.window.get(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; },
                                      Qt::DirectConnection);
        int framesScheduled = -1;
        int framesExecuted = -1;
        const ConsoleSink previous = setConsoleSink([&](const QString& line) {
            if (line.contains(QLatin1String("stage=SOCKET_DISPATCH_SCHEDULED")))
                framesScheduled = frames;
            else if (line.contains(QLatin1String("stage=SOCKET_DISPATCH_EXECUTED")))
                framesExecuted = frames;
            if (previous)
                previous(line);
        });
        const auto restore = qScopeGuard([&] {
            setConsoleSink(previous);
            disconnect(counting);
        });
        QVERIFY(quick_probe::nextFrame(f.window.get()));
        const int sentBefore = f.room->receivedCount(QStringLiteral("send-msg"));
        typeAndSend(QStringLiteral("after the frame"));
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("send-msg")), sentBefore + 1);
        QVERIFY(framesScheduled >= 0);
        QVERIFY2(framesExecuted > framesScheduled, qPrintable(QStringLiteral("%1 %2").arg(framesScheduled).arg(framesExecuted)));
    }

    // Saving the settings inside the room raises the settings-changed flag; the private-chat states
    // that come while it is set read the settings once, not once each.
    void settingsChangeReadsTheSettingsOnce()
    {
        const auto& reads = f.room->services.generalSettings->reads;
        const int before = reads;
        int privateStates = 0;
        const auto counting = connect(f.room->privateChats.get(), &BlocBase::stateChanged, this, [&privateStates] { ++privateStates; });
        const auto unwatch = qScopeGuard([&] { disconnect(counting); });
        for (int round = 1; round <= 2; ++round) {
            f.room->bloc->settingsChanged = true;
            // Each opening passes through more than one state of the private-chat controller.
            const int states = privateStates;
            userOpens(QStringLiteral("u-master"));
            userOpens(QStringLiteral("u-admin"));
            QTRY_VERIFY(privateStates >= states + 2);
            QTRY_VERIFY_WITH_TIMEOUT(!f.room->bloc->settingsChanged, 5000);
            // The second round's read comes a second after its states, after any read the first
            // round's states could have scheduled.
            QCOMPARE(reads, before + round);
        }
    }

    // Closing a private tab closes private messages again where the room asks for it.
    void closingTabClosesPrivateMessages_data()
    {
        QTest::addColumn<QString>("rsm");
        QTest::addColumn<int>("privateStatus");
        QTest::addColumn<bool>("partnerIsMember");
        QTest::addColumn<bool>("closed");
        QTest::newRow("status 3 always") << QStringLiteral("false") << 3 << true << true;
        QTest::newRow("RSM on") << QStringLiteral("true") << 0 << true << true;
        QTest::newRow("status 2, no member file") << QStringLiteral("false") << 2 << false << true;
        QTest::newRow("status 2, member") << QStringLiteral("false") << 2 << true << false;
        QTest::newRow("open room") << QStringLiteral("false") << 0 << false << false;
    }

    void closingTabClosesPrivateMessages()
    {
        QFETCH(QString, rsm);
        QFETCH(int, privateStatus);
        QFETCH(bool, partnerIsMember);
        QFETCH(bool, closed);
        JoinedRoom::applySettings(QStringLiteral("RSM=") + rsm);
        RoomSession::instance().roomModel->privateStatus = privateStatus;
        for (RemoteUser& u : RoomSession::instance().joinedUsers) {
            if (u.id == QLatin1String("u-guest") && partnerIsMember)
                u.member = FileModel();
        }
        partnerWrites(QStringLiteral("u-guest"), QStringLiteral("Guest"), QStringLiteral("hi"));
        QTRY_VERIFY(tabs()->indexOfValue(QStringLiteral("u-guest")) > 0);
        const int before = f.room->receivedCount(QStringLiteral("change-user"));
        QVERIFY(MainUserSession::instance().user->canPrivateChat);

        QVERIFY(tabs()->close(tabs()->indexOfValue(QStringLiteral("u-guest"))));
        QCOMPARE(MainUserSession::instance().user->canPrivateChat, !closed);
        if (closed) {
            QTRY_COMPARE(f.room->receivedCount(QStringLiteral("change-user")), before + 1);
            const QJsonObject sent = f.room->received(QStringLiteral("change-user")).last()[QStringLiteral("args")][0].toObject();
            QCOMPARE(sent.value(QStringLiteral("user")).toObject().value(QStringLiteral("can_private_chat")).toBool(true), false);
        } else {
            QTest::qWait(300);
            QCOMPARE(f.room->receivedCount(QStringLiteral("change-user")), before);
        }
    }

    // The user-row menu's name entry puts the name into the composer field, where the next key
    // stroke adds to it; the click that chose it does not reach the row under the menu.
    void rowMenuNameReachesTheField()
    {
        QQuickItem* field = shown(QStringLiteral("composerField"));
        QVERIFY(field);
        field->setProperty("text", QStringLiteral("hi "));
        QTRY_VERIFY(shown(QStringLiteral("usersList")));
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = quick_probe::shown(shown(QStringLiteral("usersList")), QStringLiteral("userRow_u-admin"))));
        QVERIFY(quick_probe::tap(row));
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = shown(QStringLiteral("menuEntry_2"))));
        // Tapped where the menu shows it: its entries are laid out only with the menu's first frame.
        QVERIFY(quick_probe::tap(entry));
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("hi Lina"));
        QTest::qWait(300);
        QVERIFY2(!shown(QStringLiteral("menuEntry_2")), "the click reached the row and opened its menu again");

        field->forceActiveFocus();
        QTest::keyClick(f.window.get(), Qt::Key_Exclam);
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("hi Lina!"));
        QCOMPARE(f.room->bloc->msgController.text, QStringLiteral("hi Lina!"));
    }
};

QTEST_MAIN(TstRoomPrivateChats)
#include "tst_room_private_chats.moc"
