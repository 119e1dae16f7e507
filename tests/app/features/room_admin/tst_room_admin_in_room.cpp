// Room administration in the real room window against the test backend: an owner goes through
// every page of the settings hub (the room's new look reaching the window, accounts added, locked,
// edited and deleted, a ban lifted and countries banned, a filtered word applied to a message, room
// information, member files, both logs and an address ban from the entry log), and a supervisor
// with fewer rights meets each refusal: the right message, and nothing sent that the right forbids.
// Every page is saved to <build>/screens in English and Arabic.

#include "room_window_fixture.h"

#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/room_admin/accounts_controller.h"
#include "features/room_admin/admin_request.h"
#include "features/room_admin/blocked_controller.h"
#include "features/room_admin/main_setting_controller.h"
#include "features/room_admin/room_info_controller.h"
#include "features/room_admin/room_setting_controller.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>

Q_IMPORT_QML_PLUGIN(Morvex_RoomAdminPlugin)

namespace {

const QString kAll(17, QLatin1Char('1'));
// Positions 0, 2, 3, 5, 6, 9, 10 and 11: bans, stops, the entry log and members' accounts, but no
// lifting of bans (1), no settings (7), no admin log (8), no admins' accounts (12), no filter (15).
const QString kSupervisorRights = QStringLiteral("10110110011100000");
const int kLong = 20000;

enum HubPage { Filters = 0, Files = 1, AdminLog = 2, EntryLog = 3, Bans = 4, MainSettings = 5, Accounts = 6, Info = 7 };

const char* pageName(int index)
{
    static const char* names[] = {"filterWordPage", "roomFilesPage",   "adminReportsPage",   "roomLogPage",
                                  "blockedPage",    "mainSettingPage", "accountManagerPage", "roomInfoPage"};
    return names[index];
}

} // namespace

class TestRoomAdminInRoom : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    QString m_roomId;
    // Every alert and snack-bar text shown since the test began, in order.
    QStringList m_messages;
    QList<QMetaObject::Connection> m_watch;
    // The item last pressed, named when its press never came.
    QPointer<QQuickItem> m_pressed;

    QJsonArray received(const QString& operation)
    {
        return f.backend->control("GET", "/__test/room_admin/received?operation=" + operation).toObject().value("received").toArray();
    }
    QJsonObject roomState() { return f.backend->control("GET", "/__test/room_admin/rooms/" + m_roomId).toObject(); }

    // The signed-in user as the room's account of that role, and the sample lists beside it.
    void seed(int type, int strong, const QString& permissions)
    {
        auto me = MainUserSession::instance().user;
        QVERIFY(me);
        me->token = QStringLiteral("tok-e2e-%1").arg(type);
        me->type = type;
        me->strong = strong;
        me->permissions = permissions;
        m_roomId = RoomSession::instance().roomModel->id;
        const QJsonObject account{{"_id", me->id},         {"username", "Me"},   {"token", me->token}, {"type", type},
                                  {"strong", strong},      {"permissions", permissions}, {"is_locked", false}};
        QVERIFY(f.backend->control("POST", "/__test/room_admin/rooms", QJsonObject{{"roomId", m_roomId}, {"accounts", QJsonArray{account}}})
                    .isObject());
        QVERIFY(f.backend->control("POST", "/__test/room_admin/sample-lists", QJsonObject{{"roomId", m_roomId}}).isObject());
    }

    void watchMessages()
    {
        m_messages.clear();
        auto& nav = NavigationService::instance();
        m_watch << connect(&nav, &NavigationService::dialogRequested, this, [this](const QString&, const QVariantMap& args) {
            if (auto* alert = args.value("alert").value<QObject*>())
                m_messages << alert->property("message").toString();
        });
        m_watch << connect(&nav, &NavigationService::toastRequested, this, [this](const QString& text) { m_messages << text; });
    }

    // One press at the middle of the item, as a person gives it once the item stands still
    // (scrolled into view first). What the press did is for the caller to assert.
    bool press(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        m_pressed = item;
        if (!item)
            return false;
        quick_probe::scrollIntoView(item);
        return quick_probe::tap(item, button);
    }
    int count(const QString& operation) { return int(received(operation).size()); }
    // A ban lifted through its row's menu.
    void liftBan(BlockedController* bans, QQuickItem* page, const QString& banId)
    {
        const int row = int(bans->rows().indexOf(rowNamed(bans->rows(), "_id", banId)));
        QVERIFY(row >= 0);
        QVERIFY2(press(shownSoon(QStringLiteral("banRow%1").arg(row), page), Qt::RightButton), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("adminMenuItemlift") != nullptr, kLong);
        QVERIFY2(press(shownSoon("adminMenuItemlift")), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("adminMenuItemlift") == nullptr, kLong);
    }
    // What could stand over an item, for a click that never showed.
    QString hitAt(QQuickItem* item)
    {
        QStringList out;
        for (const char* name : {"hubLoading", "hubError", "progressOverlay", "accountEditorPage"})
            if (shown(QString::fromLatin1(name)))
                out << QString::fromLatin1(name);
        for (QQuickItem* top : f.root()->childItems())
            if (QByteArray(top->metaObject()->className()) == "QQuickOverlay")
                for (QQuickItem* c : top->childItems())
                    if (c->isVisible())
                        out << QStringLiteral("popup:") + c->metaObject()->className() + "/" + c->objectName();
        if (item)
            out << QStringLiteral("item at %1,%2 %3x%4 visible=%5 enabled=%6")
                       .arg(item->mapToScene(QPointF(0, 0)).x()).arg(item->mapToScene(QPointF(0, 0)).y())
                       .arg(item->width()).arg(item->height()).arg(item->isVisible()).arg(item->isEnabled());
        return out.join(", ");
    }
    bool progressShown(QObject* controller)
    {
        auto* view = controller ? controller->property("progress").value<QObject*>() : nullptr;
        return view && view->property("shown").toBool();
    }

    void typeInto(QQuickItem* field, const QString& text)
    {
        QVERIFY(field);
        // A field already typed in is not pressed again: the press would move its cursor.
        if (!field->hasActiveFocus()) {
            QVERIFY2(press(field), qPrintable(hitAt(m_pressed)));
            QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), kLong);
        }
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, f.window.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    QQuickItem* shown(const QString& name, QQuickItem* under = nullptr) { return quick_probe::shown(under ? under : f.root(), name); }
    // An item to click: a list's rows can be known before their delegates are made.
    QQuickItem* shownSoon(const QString& name, QQuickItem* under = nullptr)
    {
        // A null result is what the caller checks.
        (void)QTest::qWaitFor([&] { return shown(name, under) != nullptr; }, kLong);
        return shown(name, under);
    }

    // Opens the hub (once) and the page behind that icon, and waits until its first load ended.
    QQuickItem* openPage(int index)
    {
        const auto failed = [this](const char* step) {
            qWarning("openPage: %s; %s", step, qPrintable(hitAt(m_pressed)));
            return nullptr;
        };
        // The hub opens from the status chooser's board tool, as a person opens it.
        if (!f.view()->roomSettingShown()) {
            if (!press(shownSoon(QStringLiteral("statusChooserArea")))
                || !QTest::qWaitFor([&] { return shown(QStringLiteral("tool_adminBoard")) != nullptr; }, kLong))
                return failed("the status chooser did not open");
            if (!press(shownSoon(QStringLiteral("tool_adminBoard"))) || !QTest::qWaitFor([&] { return f.view()->roomSettingShown(); }, kLong))
                return failed("the board tool did not open the hub");
        }
        // One press of the page's icon: the pager comes to rest on that page and stays there.
        if (!press(shownSoon(QStringLiteral("hubIcon%1").arg(index))))
            return failed("the hub icon never stood still");
        QQuickItem* page = nullptr;
        const auto atRest = [&] {
            page = shown(QString::fromLatin1(pageName(index)));
            QQuickItem* pager = shown(QStringLiteral("hubPager"));
            return page && pager && !pager->property("moving").toBool()
                && qAbs(page->mapToScene(QPointF(0, 0)).x() - pager->mapToScene(QPointF(0, 0)).x()) < 1;
        };
        if (!QTest::qWaitFor(atRest, kLong) || !quick_probe::nextFrame(f.window.get()) || !atRest())
            return failed(pageName(index));
        QObject* controller = page->property("controller").value<QObject*>();
        if (controller && controller->metaObject()->indexOfProperty("loading") >= 0
            && !QTest::qWaitFor([controller] { return !controller->property("loading").toBool(); }, kLong))
            return nullptr;
        return page;
    }

    template <typename T>
    T* controllerOf(QQuickItem* page)
    {
        return page ? qobject_cast<T*>(page->property("controller").value<QObject*>()) : nullptr;
    }

    QVariantMap rowNamed(const QVariantList& rows, const QString& key, const QString& value)
    {
        for (const QVariant& r : rows)
            if (r.toMap().value(key).toString() == value)
                return r.toMap();
        return {};
    }

    void grab(const QString& role, const QString& step) { f.grab(QStringLiteral("room_admin_%1_%2_%3").arg(role, step, f.loc->locale())); }

private slots:
    void initTestCase() { f.startBackend(); }

    void init()
    {
        f.prepare();
        f.enter();
        watchMessages();
    }

    void cleanup()
    {
        for (const auto& c : m_watch)
            disconnect(c);
        m_watch.clear();
        f.tearDown();
    }

    void ownerThroughEveryPage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en";
        QTest::newRow("Arabic") << "ar";
    }
    void ownerThroughEveryPage()
    {
        QFETCH(QString, locale);
        QVERIFY(f.loc->setLocale(locale));
        seed(100, 1000, kAll);
        f.load(QSize(1100, 760));
        QPointer<QQuickItem> window = f.page;

        // Main settings: a new theme saved; the service hands every member the room's new look.
        QQuickItem* page = openPage(MainSettings);
        QVERIFY(page);
        auto* settings = controllerOf<MainSettingController>(page);
        QVERIFY(settings);
        const int themeBefore = f.view()->themeId();
        const QColor frameBefore = f.view()->background1();
        int theme = 0;
        for (const QVariant& tile : MainSettingController::themeTiles()) {
            const int id = tile.toMap().value("id").toInt();
            if (id != themeBefore && id != 19 && tile.toMap().value("color").value<QColor>() != frameBefore) {
                theme = id;
                break;
            }
        }
        QVERIFY(theme > 0);
        // The theme is chosen from the chooser its picture opens, and saved with the page's button.
        QQuickItem* menuPicture = shownSoon("themeMenuPicture", page);
        QObject* chooser = page->findChild<QObject*>(QStringLiteral("themeChooser"));
        QVERIFY(menuPicture && chooser);
        quick_probe::scrollIntoView(menuPicture);
        QVERIFY(quick_probe::tap(menuPicture));
        QVERIFY2(QTest::qWaitFor([&] { return chooser->property("opened").toBool(); }, kLong),
                 qPrintable(hitAt(menuPicture) + " | " + m_messages.join(" | ")));
        const QString tile = QStringLiteral("themeTile%1").arg(theme);
        QVERIFY(quick_probe::tap(shownSoon(tile)));
        QTRY_COMPARE_WITH_TIMEOUT(settings->property("chosenThemeId").toInt(), theme, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(tile), kLong);
        grab("owner", "main_settings");
        QVERIFY(quick_probe::tap(shownSoon("saveButton", page)));
        QTRY_COMPARE_WITH_TIMEOUT(received("update").size(), 1, kLong);
        const QJsonObject update = received("update").first().toObject();
        QCOMPARE(update.value("params").toObject().value("roomId").toString(), m_roomId);
        QCOMPARE(update.value("headers").toObject().value("token").toString(), MainUserSession::instance().user->token);
        QCOMPARE(update.value("fields").toObject().value("theme_id").toString(), QString::number(theme));
        QVERIFY(!update.value("headers").toObject().value("content-type").toString().contains("json"));
        QTRY_COMPARE_WITH_TIMEOUT(f.view()->themeId(), theme, kLong);
        QVERIFY(f.view()->background1() != frameBefore);
        QCOMPARE(received("update").first().toObject().value("pushedTo").toArray().size(), 1);

        // Accounts: a new member typed into the editor and saved.
        page = openPage(Accounts);
        QVERIFY(page);
        auto* accounts = controllerOf<AccountManagerController>(page);
        QVERIFY(accounts);
        QCOMPARE(accounts->totalCount(), 5);
        grab("owner", "accounts");
        QVERIFY2(press(shownSoon("accountAdd", page)), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("accountEditorPage"), kLong);
        typeInto(shown("editorUsername"), QStringLiteral("Rami"));
        typeInto(shown("editorPassword"), QStringLiteral("p-1"));
        grab("owner", "account_editor");
        QVERIFY2(press(shownSoon("editorSave")), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("accounts-add").size(), 1, kLong);
        const QJsonObject added = received("accounts-add").first().toObject().value("body").toObject();
        QCOMPARE(added.value("username").toString(), QStringLiteral("Rami"));
        QCOMPARE(added.value("password").toString(), QStringLiteral("p-1"));
        QCOMPARE(added.value("type").toInt(), 20);
        QCOMPARE(added.value("permissions").toString(), QStringLiteral("00000000000000000"));
        QCOMPARE(received("accounts-add").first().toObject().value("params").toObject().value("roomId").toString(), m_roomId);
        QTRY_VERIFY_WITH_TIMEOUT(!shown("accountEditorPage"), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(accounts->totalCount(), 6, kLong);
        QVERIFY(m_messages.contains(QStringLiteral("تم الاضافة بنجاح")));

        // The lock of a member, tapped in its row: the account as listed, locked, password unchanged.
        QVariantMap huda = rowNamed(accounts->rows(), "_id", "acc-member");
        QVERIFY(!huda.isEmpty());
        const int hudaRow = accounts->rows().indexOf(huda);
        QVERIFY2(press(shownSoon(QStringLiteral("lockIcon%1").arg(hudaRow), page)), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("accounts-edit").size(), 1, kLong);
        const QJsonObject lock = received("accounts-edit").first().toObject().value("body").toObject();
        QCOMPARE(lock.value("_id").toString(), QStringLiteral("acc-member"));
        QCOMPARE(lock.value("is_locked").toBool(), true);
        QCOMPARE(lock.value("password").toString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(accounts->rows(), "_id", "acc-member").value("locked").toBool(), kLong);

        // An admin edited: the editor opens loaded with it beside the hub, and saves the new name.
        QVariantMap lina = rowNamed(accounts->rows(), "_id", "u-admin");
        QVERIFY2(press(shownSoon(QStringLiteral("accountRow%1").arg(accounts->rows().indexOf(lina)), page), Qt::RightButton), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("adminMenuItem2") != nullptr, kLong);
        QVERIFY2(press(shownSoon("adminMenuItem2")), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("accountEditorPage"), kLong);
        QObject* editor = shown("accountEditorPage")->property("controller").value<QObject*>();
        QVERIFY(editor);
        QCOMPARE(editor->property("username").toString(), QStringLiteral("Lina"));
        QCOMPARE(editor->property("chosenRole").toString(), QStringLiteral("Admin"));
        // The roles offered are written in the room's colours of their codes.
        const QVariantList roleColors = editor->property("offeredRoleColors").toList();
        QCOMPARE(editor->property("offeredRoles").toStringList(), (QStringList{"Member", "Admin", "Super Admin", "Master"}));
        QCOMPARE(roleColors.size(), 4);
        QCOMPARE(roleColors.at(0).value<QColor>(), QColor(128, 0, 128));
        QCOMPARE(roleColors.at(1).value<QColor>(), QColor(0, 0, 255));
        QCOMPARE(roleColors.at(2).value<QColor>(), QColor(0, 128, 0));
        QCOMPARE(roleColors.at(3).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(shown("editorRoleText")->property("color").value<QColor>(), QColor(0, 0, 255));
        typeInto(shown("editorUsername"), QString());
        QTest::keyClick(f.window.get(), Qt::Key_End);
        typeInto(shown("editorUsername"), QStringLiteral(" K"));
        QCOMPARE(editor->property("username").toString(), QStringLiteral("Lina K"));
        QVERIFY2(press(shownSoon("editorSave")), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("accounts-edit").size(), 2, kLong);
        const QJsonObject edit = received("accounts-edit").last().toObject().value("body").toObject();
        QCOMPARE(edit.value("_id").toString(), QStringLiteral("u-admin"));
        QCOMPARE(edit.value("username").toString(), QStringLiteral("Lina K"));
        QCOMPARE(edit.value("type").toInt(), 15);
        QTRY_VERIFY_WITH_TIMEOUT(!shown("accountEditorPage"), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!rowNamed(accounts->rows(), "username", "Lina K").isEmpty(), kLong);

        // The new member deleted through the row menu and its confirmation.
        const QVariantMap rami = rowNamed(accounts->rows(), "username", "Rami");
        QVERIFY(!rami.isEmpty());
        QVERIFY2(press(shownSoon(QStringLiteral("accountRow%1").arg(accounts->rows().indexOf(rami)), page), Qt::RightButton), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("adminMenuItem1") != nullptr, kLong);
        QVERIFY2(press(shownSoon("adminMenuItem1")), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("confirmOk") != nullptr, kLong);
        QVERIFY2(press(shownSoon("confirmOk")), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("accounts-delete").size(), 1, kLong);
        QCOMPARE(received("accounts-delete").first().toObject().value("body").toObject().value("user_id").toString(),
                 rami.value("_id").toString());
        QTRY_COMPARE_WITH_TIMEOUT(accounts->totalCount(), 5, kLong);

        // Bans: one lifted, then a country added to the room's country bans.
        page = openPage(Bans);
        QVERIFY(page);
        auto* bans = controllerOf<BlockedController>(page);
        QVERIFY(bans);
        QTRY_COMPARE_WITH_TIMEOUT(bans->itemCount(), 2, kLong);
        grab("owner", "bans");
        liftBan(bans, page, QStringLiteral("ban-2"));
        QTRY_COMPARE_WITH_TIMEOUT(received("unban").size(), 1, kLong);
        QCOMPARE(received("unban").first().toObject().value("body").toObject(), (QJsonObject{{"_id", "ban-2"}}));
        QCOMPARE(received("unban").first().toObject().value("params").toObject().value("roomId").toString(), m_roomId);
        QTRY_COMPARE_WITH_TIMEOUT(bans->itemCount(), 1, kLong);
        QVERIFY2(press(shownSoon("countryBanButton", page)), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("country_eg") != nullptr, kLong);
        QCOMPARE(shown("country_sa")->property("checked").toBool(), true);
        grab("owner", "country_bans");
        QVERIFY2(press(shownSoon("country_eg")), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("country_eg")->property("checked").toBool(), kLong);
        QVERIFY2(press(shownSoon("countryBanSave")), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("country-ban").size(), 1, kLong);
        QCOMPARE(received("country-ban").first().toObject().value("body").toObject().value("countryCodes").toArray(),
                 (QJsonArray{"sa", "eg"}));
        QTRY_VERIFY_WITH_TIMEOUT(!shown("country_eg"), kLong);
        QCOMPARE(roomState().value("bannedCountries").toArray(), (QJsonArray{"sa", "eg"}));

        // Word filters: a word typed and saved; a message with it reaches the room filtered.
        page = openPage(Filters);
        QVERIFY(page);
        typeInto(shown("oldWordInputArea", page), QStringLiteral("spam"));
        typeInto(shown("newWordInputArea", page), QStringLiteral("ham"));
        grab("owner", "filters");
        QVERIFY2(press(shownSoon("filterSave", page)), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("filters-add").size(), 1, kLong);
        QCOMPARE(received("filters-add").first().toObject().value("body").toObject(),
                 (QJsonObject{{"old_word", "spam"}, {"new_word", "ham"}}));
        typeInto(shown("composerField"), QStringLiteral("no spam today"));
        QVERIFY2(press(shownSoon("composerSend")), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("composerField")->property("text").toString().isEmpty(), kLong);
        QJsonArray stored;
        QTRY_VERIFY_WITH_TIMEOUT(!(stored = f.backend->control("GET", "/__test/room/messages").toObject().value("stored").toArray()).isEmpty(),
                                 kLong);
        QCOMPARE(stored.last().toObject().value("msg").toString(), QStringLiteral("no ham today"));
        // The first filter removed again.
        auto* filters = page->property("controller").value<QObject*>();
        int firstFilter = -1;
        const QVariantList filterRows = filters->property("rows").toList();
        for (int i = 0; i < filterRows.size(); ++i)
            if (filterRows.at(i).toMap().value("_id").toString() == QLatin1String("flt-1"))
                firstFilter = i;
        QVERIFY(firstFilter >= 0);
        QVERIFY2(press(shownSoon(QStringLiteral("filterDelete%1").arg(firstFilter), page)), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("filters-delete").size(), 1, kLong);
        QCOMPARE(received("filters-delete").first().toObject().value("params").toObject().value("filterId").toString(),
                 QStringLiteral("flt-1"));
        QTRY_COMPARE_WITH_TIMEOUT(roomState().value("filters").toArray().size(), 2, kLong);

        // Room information: the master-file switch as the owner taps it.
        page = openPage(Info);
        QVERIFY(page);
        grab("owner", "room_info");
        const int updates = received("update").size();
        QVERIFY2(press(shownSoon("masterFileSwitch", page)), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("update").size(), updates + 1, kLong);
        QVERIFY(received("update").last().toObject().value("body").toObject().contains("allow_master_file"));

        // Member files: the owner passes the page-password gate and sees the files.
        page = openPage(Files);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(shown("fileRow0", page), kLong);
        QVERIFY(!shown("filesGate", page));
        grab("owner", "files");

        // The admin log lists what this run did, newest first.
        page = openPage(AdminLog);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(shown("reportRow0", page), kLong);
        const QVariantList logRows = page->property("controller").value<QObject*>()->property("rows").toList();
        QStringList actions;
        for (const QVariant& r : logRows)
            actions << r.toMap().value("action_ar").toString();
        QCOMPARE(actions.mid(0, 4), (QStringList{"تعديل معلومات الغرفة", "اضافة كلمة", "حظر الدول", "الغاء حظر"}));
        QVERIFY(actions.contains("حذف حساب") && actions.contains("اضافة حساب") && actions.contains("تعديل اعدادات الغرفة"));
        grab("owner", "admin_log");

        // The entry log: the visitor's address banned from its row.
        page = openPage(EntryLog);
        QVERIFY(page);
        QObject* log = page->property("controller").value<QObject*>();
        QTRY_VERIFY_WITH_TIMEOUT(shown("entryRow1", page), kLong);
        grab("owner", "entry_log");
        const QVariantMap visitor = rowNamed(log->property("rows").toList(), "_id", "elog-2");
        QVERIFY(log->property("items").toList().at(1).toMap().value("menu").toStringList().contains("5"));
        QVERIFY2(press(shownSoon("entryRow1", page), Qt::RightButton), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("adminMenuItem5") != nullptr, kLong);
        grab("owner", "entry_menu");
        QVERIFY2(press(shownSoon("adminMenuItem5")), qPrintable(hitAt(m_pressed)));
        QTRY_COMPARE_WITH_TIMEOUT(received("ban-ip-entry").size(), 1, kLong);
        const QJsonObject ipBan = received("ban-ip-entry").first().toObject();
        QCOMPARE(ipBan.value("body").toObject(), (QJsonObject{{"entry_id", visitor.value("_id").toString()}}));
        QCOMPARE(ipBan.value("params").toObject().value("roomId").toString(), m_roomId);
        QCOMPARE(roomState().value("bans").toArray().first().toObject().value("ip").toString(), QStringLiteral("10.0.0.10"));

        // Nothing of this closed the room window or the hub.
        QVERIFY(window);
        QVERIFY(f.view()->roomSettingShown());
    }

    // A page icon tapped the moment the hub's pages appear (the room information just answered),
    // before the pager's first positioning has run: the pager comes to rest on the tapped page
    // and stays there, and that page's icon is the lit one.
    void aPageTappedAsTheHubAppearsStaysOpen()
    {
        seed(100, 1000, kAll);
        f.load(QSize(1100, 760));
        QVERIFY(f.backend->control("POST", "/__test/room_admin/answer", QJsonObject{{"operation", "info"}, {"hold", true}}).isObject());
        const auto release = qScopeGuard([&] { f.backend->control("POST", "/__test/room_admin/release", QJsonObject{}); });
        QVERIFY(press(shownSoon(QStringLiteral("statusChooserArea"))));
        QVERIFY(press(shownSoon(QStringLiteral("tool_adminBoard"))));
        QTRY_VERIFY_WITH_TIMEOUT(f.view()->roomSettingShown(), kLong);
        // Found whether shown or not: the pages are hidden while the information loads.
        const auto named = [](QQuickItem* under, const QString& name) {
            QList<QQuickItem*> all;
            quick_probe::collect(under, name, all);
            return all.value(0);
        };
        QQuickItem* content = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((content = named(f.root(), QStringLiteral("hubContent"))), kLong);
        QVERIFY(!content->isVisible());
        // The tap comes in the same turn as the pages, where a person's tap can come first.
        bool tapped = false;
        const auto c = connect(content, &QQuickItem::visibleChanged, this, [&] {
            if (!content->isVisible() || tapped)
                return;
            QQuickItem* icon = named(content, QStringLiteral("hubIcon%1").arg(int(Bans)));
            if (!icon)
                return;
            tapped = true;
            QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, icon->mapToScene(QPointF(icon->width() / 2, icon->height() / 2)).toPoint());
        });
        // The held request has come; from now on the information answers at once.
        QTRY_VERIFY_WITH_TIMEOUT(count("info") >= 1, kLong);
        f.backend->control("DELETE", "/__test/room_admin/answer");
        f.backend->control("POST", "/__test/room_admin/release", QJsonObject{{"operation", "info"}});
        QTRY_VERIFY_WITH_TIMEOUT(tapped, kLong);
        disconnect(c);
        QQuickItem* page = nullptr;
        const auto atRest = [&] {
            page = shown(QString::fromLatin1(pageName(Bans)));
            QQuickItem* pager = shown(QStringLiteral("hubPager"));
            return page && pager && !pager->property("moving").toBool()
                && qAbs(page->mapToScene(QPointF(0, 0)).x() - pager->mapToScene(QPointF(0, 0)).x()) < 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(atRest(), kLong);
        // Still there after the frames that follow.
        QVERIFY(quick_probe::nextFrame(f.window.get()));
        QVERIFY(quick_probe::nextFrame(f.window.get()));
        QVERIFY(atRest());
        QCOMPARE(shown(QStringLiteral("hubIcon%1").arg(int(Bans)))->opacity(), 1.0);
        QCOMPARE(shown(QStringLiteral("hubIcon%1").arg(int(Info)))->opacity(), 0.5);
    }

    // A server that holds an administration request holds neither the window nor the chat: the
    // person leaves the progress view by its close control or Escape and writes in the room.
    // Without an answer the request ends at the limit with an error shown; an answer that comes
    // after the view was left is applied without bringing the view back.
    void heldRequestDoesNotHoldTheRoom_data()
    {
        QTest::addColumn<QString>("leaveBy");   // "close" or "escape"
        QTest::addColumn<bool>("answered");     // the backend lets the answer go before the limit
        QTest::newRow("never answered, left by the close control") << "close" << false;
        QTest::newRow("answered after Escape") << "escape" << true;
    }
    void heldRequestDoesNotHoldTheRoom()
    {
        QFETCH(QString, leaveBy);
        QFETCH(bool, answered);
        const int limitBefore = AdminRequest::timeLimitMs;
        // Short enough for the test, long enough for the steps before it on a loaded machine.
        AdminRequest::timeLimitMs = answered ? 120000 : 12000;
        const auto restore = qScopeGuard([&] {
            AdminRequest::timeLimitMs = limitBefore;
            f.backend->control("POST", "/__test/room_admin/release", QJsonObject{});
        });
        seed(100, 1000, kAll);
        f.load(QSize(1100, 760));
        QVERIFY(f.backend->control("POST", "/__test/room_admin/answer",
                                   QJsonObject{{"operation", "ban-ip-entry"}, {"hold", true}}).isObject());
        QQuickItem* page = openPage(EntryLog);
        QVERIFY(page);
        QObject* log = page->property("controller").value<QObject*>();
        QVERIFY2(press(shownSoon("entryRow1", page), Qt::RightButton), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("adminMenuItem5") != nullptr, kLong);
        QVERIFY2(press(shownSoon("adminMenuItem5")), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(progressShown(log), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(received("ban-ip-entry").size(), 1, kLong);
        QVERIFY(shownSoon("progressClose"));
        grab("owner", "held_request");

        if (leaveBy == "close") {
            QVERIFY2(press(shownSoon("progressClose")), qPrintable(hitAt(m_pressed)));
            QTRY_VERIFY_WITH_TIMEOUT(!progressShown(log), kLong);
        } else {
            QTest::keyClick(f.window.get(), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!progressShown(log), kLong);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!shown("progressClose"), kLong);
        QVERIFY(!m_messages.contains(AdminRequest::kNoAnswerText));

        // The room goes on: a message written now reaches the service.
        typeInto(shown("composerField"), QStringLiteral("still here"));
        QVERIFY2(press(shownSoon("composerSend")), qPrintable(hitAt(m_pressed)));
        QTRY_VERIFY_WITH_TIMEOUT(shown("composerField")->property("text").toString().isEmpty(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QJsonArray stored = f.backend->control("GET", "/__test/room/messages").toObject().value("stored").toArray();
                return !stored.isEmpty() && stored.last().toObject().value("msg").toString() == QStringLiteral("still here");
            }(),
            kLong);

        if (answered) {
            QCOMPARE(f.backend->control("POST", "/__test/room_admin/release", QJsonObject{{"operation", "ban-ip-entry"}})
                         .toObject().value("released").toInt(), 1);
            // The ban took effect and the page shows the log again; the view stays closed.
            QTRY_COMPARE_WITH_TIMEOUT(roomState().value("bans").toArray().first().toObject().value("ip").toString(),
                                      QStringLiteral("10.0.0.10"), kLong);
            QTRY_VERIFY_WITH_TIMEOUT(!log->property("loading").toBool() && shown("entryRow1", page), kLong);
            QTest::qWait(300);
            QVERIFY(!progressShown(log));
            QVERIFY(!shown("progressClose"));
            QVERIFY(!m_messages.contains(AdminRequest::kNoAnswerText));
        } else {
            // The limit passes: the user is told, and nothing is left waiting.
            QTRY_VERIFY2_WITH_TIMEOUT(m_messages.contains(AdminRequest::kNoAnswerText), qPrintable(m_messages.join(" | ")),
                                      AdminRequest::timeLimitMs + kLong);
            QVERIFY(!progressShown(log));
            QVERIFY(!shown("progressClose"));
        }
        QVERIFY(f.view()->roomSettingShown());
    }

    // What a supervisor meets where the rights fall short: the message, and no request that the
    // right forbids (or the server's refusal where only the server can tell).
    void supervisorRefusals_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("unsent");
        const QString closed = QStringLiteral("هذه القائمة مغلقة وغير متاحة لك X");
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            const auto row = [&locale](const char* name) -> QTestData& { return QTest::addRow("%s %s", qPrintable(locale), name) << locale; };
            row("main settings closed") << int(MainSettings) << "closed" << closed << "update";
            row("word filters closed") << int(Filters) << "closed" << closed << "filters-list";
            row("admin log closed") << int(AdminLog) << "closed" << closed << "admin-logs";
            row("lifting needs the unban right") << int(Bans) << "lift" << BlockedController::kNoLiftRight << "unban";
            row("an admin's account needs its right") << int(Accounts) << "edit admin" << AccountManagerController::kNoRight
                                                      << "accounts-edit";
            row("locking an equal") << int(Accounts) << "lock equal" << AccountManagerController::kUnavailable << "accounts-edit";
            row("no entry bans without the unban right") << int(EntryLog) << "ip ban" << QString() << "ban-ip-entry";
            row("room information is the owner's") << int(Info) << "master file" << RoomInfoController::kOwnerOnly << "update";
            row("files need the page password") << int(Files) << "wrong gate" << QStringLiteral("رمز الصفحة غير صحيح") << "";
            row("the server refuses a taken name") << int(Accounts) << "duplicate"
                                                   << (locale == "ar" ? QStringLiteral("اسم المستخدم موجود")
                                                                      : QStringLiteral("Username already exists"))
                                                   << "";
        }
    }
    void supervisorRefusals()
    {
        QFETCH(QString, locale);
        QFETCH(int, page);
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, unsent);
        QVERIFY(f.loc->setLocale(locale));
        seed(10, 600, kSupervisorRights);
        f.load(QSize(1100, 760));
        const QJsonObject before = roomState();

        QQuickItem* shownPage = openPage(page);
        QVERIFY(shownPage);
        if (action == "closed") {
            QQuickItem* text = shown(page == MainSettings ? "mainSettingClosed" : "pagedListClosed", shownPage);
            QVERIFY(text);
            QCOMPARE(text->property("text").toString(), message);
            QVERIFY(!shown("saveButton", shownPage));
        } else if (action == "lift") {
            auto* bans = controllerOf<BlockedController>(shownPage);
            QTRY_COMPARE_WITH_TIMEOUT(bans->itemCount(), 2, kLong);
            liftBan(bans, shownPage, QStringLiteral("ban-2"));
        } else if (action == "edit admin" || action == "lock equal") {
            auto* accounts = controllerOf<AccountManagerController>(shownPage);
            const QVariantMap target = rowNamed(accounts->rows(), "_id", action == "lock equal" ? "acc-super" : "u-admin");
            QVERIFY(!target.isEmpty());
            if (action == "lock equal") {
                QVERIFY2(press(shownSoon(QStringLiteral("lockIcon%1").arg(accounts->rows().indexOf(target)), shownPage)), qPrintable(hitAt(m_pressed)));
                QTRY_VERIFY_WITH_TIMEOUT(m_messages.contains(message), kLong);
            } else {
                QVERIFY2(press(shownSoon(QStringLiteral("accountRow%1").arg(accounts->rows().indexOf(target)), shownPage), Qt::RightButton), qPrintable(hitAt(m_pressed)));
                QTRY_VERIFY_WITH_TIMEOUT(shown("adminMenuItem2") != nullptr, kLong);
                QVERIFY2(press(shownSoon("adminMenuItem2")), qPrintable(hitAt(m_pressed)));
                QTRY_VERIFY_WITH_TIMEOUT(m_messages.contains(message), kLong);
            }
            QVERIFY(!f.view()->accountEditorShown());
        } else if (action == "ip ban") {
            QObject* log = shownPage->property("controller").value<QObject*>();
            QTRY_VERIFY_WITH_TIMEOUT(shown("entryRow1", shownPage), kLong);
            const QVariantMap entry = log->property("items").toList().at(1).toMap();
            QCOMPARE(entry.value("menu").toStringList(), QStringList{"2"});
            // The row's menu offers what the rights allow and nothing that bans the address.
            QVERIFY2(press(shownSoon("entryRow1", shownPage), Qt::RightButton), qPrintable(hitAt(m_pressed)));
            QTRY_VERIFY_WITH_TIMEOUT(shown("adminMenuItem2") != nullptr, kLong);
            QVERIFY(!shown("adminMenuItem5"));
        } else if (action == "master file") {
            QVERIFY2(press(shownSoon("masterFileSwitch", shownPage)), qPrintable(hitAt(m_pressed)));
            QTRY_VERIFY_WITH_TIMEOUT(m_messages.contains(message), kLong);
        } else if (action == "wrong gate") {
            QTRY_VERIFY_WITH_TIMEOUT(shown("filesGate", shownPage), kLong);
            typeInto(shown("filesGateField", shownPage), QStringLiteral("guess"));
            const int tries = count("files-list");
            QVERIFY2(press(shownSoon("filesGateEnter", shownPage)), qPrintable(hitAt(m_pressed)));
            QTRY_COMPARE_WITH_TIMEOUT(count("files-list"), tries + 1, kLong);
            QCOMPARE(received("files-list").last().toObject().value("headers").toObject().value("file-management-password").toString(),
                     QStringLiteral("guess"));
        } else if (action == "duplicate") {
            QVERIFY2(press(shownSoon("accountAdd", shownPage)), qPrintable(hitAt(m_pressed)));
            QTRY_VERIFY_WITH_TIMEOUT(shown("accountEditorPage"), kLong);
            QObject* editor = shown("accountEditorPage")->property("controller").value<QObject*>();
            // A supervisor holding only the members' right is offered that role alone.
            QCOMPARE(editor->property("offeredRoles").toStringList(), QStringList{"Member"});
            typeInto(shown("editorUsername"), QStringLiteral("Huda"));
            typeInto(shown("editorPassword"), QStringLiteral("p-2"));
            QVERIFY2(press(shownSoon("editorSave")), qPrintable(hitAt(m_pressed)));
            QTRY_COMPARE_WITH_TIMEOUT(received("accounts-add").size(), 1, kLong);
            // Refused: the editor stays with what was typed.
            QTRY_VERIFY_WITH_TIMEOUT(m_messages.contains(message), kLong);
            QVERIFY(shown("accountEditorPage"));
            QCOMPARE(editor->property("username").toString(), QStringLiteral("Huda"));
        } else {
            QFAIL(qPrintable("unknown action " + action));
        }

        if (!message.isEmpty() && action != "closed")
            QTRY_VERIFY2_WITH_TIMEOUT(m_messages.contains(message), qPrintable(m_messages.join(" | ")), kLong);
        grab("supervisor", QString(QTest::currentDataTag()).mid(3).replace(QRegularExpression("[^A-Za-z]+"), "_"));
        if (!unsent.isEmpty())
            QCOMPARE(received(unsent).size(), 0);
        // Nothing in the room's administration state changed.
        const QJsonObject after = roomState();
        for (const char* key : {"accounts", "bans", "filters", "files", "entryLogs", "bannedCountries"})
            QCOMPARE(after.value(key), before.value(key));
        QCOMPARE(after.value("details").toObject().value("allow_master_file"), before.value("details").toObject().value("allow_master_file"));
        QVERIFY(f.view()->roomSettingShown());
    }
};

QTEST_MAIN(TestRoomAdminInRoom)
#include "tst_room_admin_in_room.moc"
