// The accounts page's controller and the account editor against the test backend: role counts
// and filters, hidden stronger accounts, delete and lock with their rights and refusals, and the
// editor's saved body (write-only password, the locked flag as shown).

#include "features/room_admin/account_editor_controller.h"
#include "features/room_admin/accounts_controller.h"

#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "room_admin_test_support.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

const QString kRoom = QStringLiteral("room/acc");
const QString kAll(17, QLatin1Char('1'));

// The token doubles as the _id, so an actor built from "tok-master" does not share an id with the
// listed "u-master". The tests vary type, strength and flags freely while the backend keeps
// answering the token it knows.
QVariantMap actor(const QString& token, int type, int strong, const QString& permissions)
{
    return {{"token", token}, {"type", type}, {"strong", strong}, {"permissions", permissions}, {"_id", token}};
}
// Has to stay below kAll: globals in one source file are initialised in the order they are
// written.
const QVariantMap kMaster = actor("tok-master", 1, 900, kAll);

QStringList names(const AccountManagerController& c)
{
    QStringList out;
    for (const QJsonObject& a : c.accountsList())
        out << a.value("username").toString();
    return out;
}

// Reads the text out of the most recent dialog request, whose second argument is a map holding the
// alert object. An empty result means that no dialog was asked for or that it was not a
// CustomAlert. The map holds a pointer, so this has to be called before cleanup() closes the
// dialogs.
QString lastAlert(const QSignalSpy& dialogs)
{
    if (dialogs.isEmpty())
        return {};
    auto* alert = qobject_cast<CustomAlert*>(dialogs.last().at(1).toMap().value("alert").value<QObject*>());
    return alert ? alert->message() : QString();
}

using room_admin_test::waitFor;

} // namespace

// The controllers are checked from two sides: their signals, rows and counts, and the backend's
// view through received() for what was sent and account() for what was stored. The sample accounts
// come in the order master, admin Lina, super admin Omar, member Huda, which is why tests address
// them by index 0 to 3.
class TestRoomAccounts : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;

    QJsonArray received(const QString& operation)
    {
        return m_backend->control("GET", "/__test/room_admin/received?operation=" + operation).toObject().value("received").toArray();
    }
    // Looks the account up in the backend's own store, which includes the password that rows()
    // leaves out. An unknown id gives an empty object, and deleteAccount() relies on that to tell
    // that an account is gone.
    QJsonObject account(const QString& id)
    {
        const QJsonArray all = m_backend->control("GET", "/__test/room_admin/rooms/" + QUrl::toPercentEncoding(kRoom))
                                   .toObject().value("accounts").toArray();
        for (const QJsonValue& v : all)
            if (v.toObject().value("_id").toString() == id)
                return v.toObject();
        return {};
    }
    // Sets the answer for the next requests of one operation; with "times" at 1 the request after
    // it is handled normally again. A failed QVERIFY here leaves this helper alone, so the calling
    // test runs on although it is marked as failed.
    void script(const QJsonObject& answer) { QVERIFY(!m_backend->control("POST", "/__test/room_admin/answer", answer).isUndefined()); }

    // Returns a controller whose first list has arrived, or null after 15 seconds. QVERIFY cannot
    // be used in a function that returns a value, so the callers check the pointer themselves.
    std::unique_ptr<AccountManagerController> loaded(const QVariantMap& user)
    {
        auto c = std::make_unique<AccountManagerController>();
        c->setup(kRoom, user, Qt::blue, Qt::white);
        c->onInit();
        if (!QTest::qWaitFor([&c] { return !c->loading(); }, 15000))
            return nullptr;
        return c;
    }

private slots:
    void initTestCase()
    {
        m_backend = room_admin_test::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Brings back the four sample accounts before each test and data row, so a deletion or rename
    // in one test is not seen by the next. The reset has to come first or it would remove them
    // again.
    void init()
    {
        QVERIFY(!m_backend->control("POST", "/__test/reset").isUndefined());
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/sample-lists", QJsonObject{{"roomId", kRoom}}).isUndefined());
    }

    // The navigation service is one shared object, so a dialog left open by one test would still
    // be there in the next.
    void cleanup() { NavigationService::instance().closeDialogs(); }

    // Filters concatenate admins, masters, members, super admins, each in the server's order.
    void filters_data()
    {
        QTest::addColumn<QList<bool>>("on"); // super admin, admin, member, master
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none") << QList<bool>{false, false, false, false} << QStringList{"سامي", "Lina", "Omar", "Huda"};
        // The server lists the master before Lina, but the admin group is joined first, so Lina
        // leads. With no filter on, the server's own order stands.
        QTest::newRow("admin and master") << QList<bool>{false, true, false, true} << QStringList{"Lina", "سامي"};
        QTest::newRow("super admin and member") << QList<bool>{true, false, true, false} << QStringList{"Huda", "Omar"};
    }
    void filters()
    {
        QFETCH(QList<bool>, on);
        QFETCH(QStringList, shown);
        auto c = loaded(kMaster);
        QVERIFY(c);
        c->setSuperAdminFilter(on[0]);
        c->setAdminFilter(on[1]);
        c->setMemberFilter(on[2]);
        c->setMasterFilter(on[3]);
        QCOMPARE(names(*c), shown);
        // Filters change what is shown, not the totals: two of four may be visible and the count
        // remains 4.
        QCOMPARE(c->totalCount(), 4);
        // Counts are keyed by the account type written as text; "10", for example, is Omar's type.
        // All four are counted whatever the filters say.
        QCOMPARE(c->roleCounts(), (QVariantMap{{"10", 1}, {"20", 1}, {"1", 1}, {"15", 1}}));
    }

    // Stronger accounts keep their place but are not drawn; no password reaches a row.
    void rows()
    {
        // A super admin of strength 550 (the backend knows the token's account).
        auto c = loaded(actor("tok-master", 10, 550, kAll));
        QVERIFY(c);
        const QVariantList rows = c->rows();
        QCOMPARE(rows.size(), 4);
        // Hidden means stronger than the viewer: 900 and 600 exceed 550, while Huda's 100 does
        // not. The row stays in the list, so indexes in rows() still match accountsList().
        QCOMPARE(rows.at(0).toMap().value("hidden").toBool(), true);  // the master, 900
        QCOMPARE(rows.at(2).toMap().value("hidden").toBool(), true);  // Omar, 600
        QCOMPARE(rows.at(3).toMap().value("hidden").toBool(), false); // Huda, 100
        QCOMPARE(rows.at(2).toMap().value("locked").toBool(), true);
        QCOMPARE(rows.at(1).toMap().value("icons").toList(), (QVariantList{0, 1, 2}));
        for (const QVariant& r : rows)
            QVERIFY(!r.toMap().contains("password"));
        QCOMPARE(received("accounts-list").first().toObject().value("headers").toObject().value("token").toString(),
                 QStringLiteral("tok-master"));
    }

    // The row menu's checks, in order: top role, the right over the role, the rank.
    void rowActions_data()
    {
        QTest::addColumn<QVariantMap>("user");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("alert"); // empty: the dialog or editor opens
        // Clears flags 12 to 14 and leaves flag 11 set, giving 11111111111100011. Strength stays
        // at 900, so when this user is refused on the admin it is for the right and not for the
        // rank.
        const QVariantMap membersOnly = actor("tok-master", 1, 900, QString(kAll).replace(12, 3, "000"));
        QTest::newRow("delete member") << kMaster << "1" << "acc-member" << "";
        QTest::newRow("edit member") << kMaster << "2" << "acc-member" << "";
        QTest::newRow("edit admin with 11 only") << membersOnly << "2" << "u-admin" << AccountManagerController::kNoRight;
        QTest::newRow("delete admin with 11 only") << membersOnly << "1" << "u-admin" << AccountManagerController::kNoRight;
        // The opposite case: all rights are present but 550 is below Omar's 600, so the rank check
        // has to be the one that refuses.
        QTest::newRow("delete a stronger one") << actor("tok-master", 10, 550, kAll) << "1" << "acc-super"
                                               << AccountManagerController::kSameLevel;
        // Both strengths are 900. Equal is not enough, so acting on someone else takes a strictly
        // higher strength.
        QTest::newRow("edit an equal master") << actor("tok-master", 5, 900, QString(kAll).replace(4, 1, "0")) << "2" << "u-master"
                                              << AccountManagerController::kSameLevel;
        // The target has strength 1, which the rank check would let through, so the refusal can
        // come from its top role alone.
        QTest::newRow("top role") << kMaster << "1" << "top" << AccountManagerController::kTopRole;
    }
    void rowActions()
    {
        QFETCH(QVariantMap, user);
        QFETCH(QString, value);
        QFETCH(QString, target);
        QFETCH(QString, alert);
        auto c = loaded(user);
        QVERIFY(c);
        // Stands in for the "top" target, which is not in the list. For the other targets the loop
        // below overwrites it with the real account.
        QVariantMap row{{"_id", "top"}, {"type", 200}, {"strong", 1}};
        for (const QJsonObject& a : c->accountsList())
            if (a.value("_id").toString() == target)
                row = a.toVariantMap();
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        QSignalSpy deletes(c.get(), &AccountManagerController::deleteRequested);
        QSignalSpy editors(c.get(), &AccountManagerController::editorRequested);
        c->rowAction(value, row);
        QCOMPARE(lastAlert(dialogs), alert);
        // An allowed action emits exactly one of the two signals: "1" asks for the delete
        // confirmation and "2" opens the editor. A refused one emits neither, so an alert does not
        // come together with an open dialog.
        QCOMPARE(deletes.size(), alert.isEmpty() && value == "1" ? 1 : 0);
        QCOMPARE(editors.size(), alert.isEmpty() && value == "2" ? 1 : 0);
    }

    void deleteAccount()
    {
        auto c = loaded(kMaster);
        QVERIFY(c);
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        // A copy, so it can be passed a second time whatever happens to the list after the first
        // attempt.
        const QJsonObject huda = c->accountsList().at(3);

        // Limited to one answer, so the first delete is refused and the second one below reaches
        // the real handler.
        script({{"operation", "accounts-delete"}, {"status", 403},
                {"body", QJsonObject{{"ok", false}, {"msg_ar", "مرفوض"}, {"msg_en", "Refused by the server"}}}, {"times", 1}});
        QVERIFY(waitFor(c->deleteConfirmed(huda)));
        QCOMPARE(lastAlert(dialogs), QStringLiteral("Refused by the server"));
        QVERIFY(toasts.isEmpty());
        QVERIFY(!account("acc-member").isEmpty());
        QVERIFY(!c->progress()->shown());

        QVERIFY(waitFor(c->deleteConfirmed(huda)));
        QCOMPARE(received("accounts-delete").last().toObject().value("body").toObject(), (QJsonObject{{"user_id", "acc-member"}}));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم الحذف بنجاح"));
        // The list is reloaded after the deletion has been confirmed, so the new total is polled
        // for instead of being compared at once.
        QTRY_COMPARE(c->totalCount(), 3);
        QVERIFY(account("acc-member").isEmpty());
        // One close for the refused attempt and one for the successful one: a refusal must not
        // leave the page covered.
        QCOMPARE(c->progress()->closeCount(), 2);
    }

    // The lock sends the opposite flag and an empty password; its control waits for the answer.
    void lock()
    {
        auto c = loaded(kMaster);
        QVERIFY(c);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        const QJsonObject omar = c->accountsList().at(2);
        // The 300 ms delay keeps the first request open long enough to observe the busy state and
        // to tap again.
        script({{"operation", "accounts-edit"}, {"delayMs", 300}, {"times", 1}});
        // The future is kept and not awaited yet. The busy mark has to be set before toggleLock()
        // returns, since it is checked on the next line.
        auto running = c->toggleLock(omar);
        QVERIFY(c->lockBusy("acc-super"));
        QVERIFY(c->rows().at(2).toMap().value("lockBusy").toBool());
        QVERIFY(waitFor(c->toggleLock(omar))); // a second tap while busy sends nothing
        QVERIFY(waitFor(running));
        QCOMPARE(received("accounts-edit").size(), 1);
        const QJsonObject body = received("accounts-edit").first().toObject().value("body").toObject();
        // is_locked is false because Omar is stored as locked. His name, type and permissions are
        // sent back unchanged, and the empty password leaves the stored "s-secret" alone, as
        // checked below.
        QCOMPARE(body, (QJsonObject{{"username", "Omar"}, {"password", ""}, {"_id", "acc-super"}, {"is_locked", false},
                                    {"type", 10}, {"permissions", "11110110011110000"}}));
        QVERIFY(!c->lockBusy("acc-super"));
        QCOMPARE(account("acc-super").value("password").toString(), QStringLiteral("s-secret"));
        QCOMPARE(account("acc-super").value("is_locked").toBool(), false);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم تحديث المعلومات"));
        QTRY_COMPARE(c->rows().at(2).toMap().value("locked").toBool(), false);
    }

    void lockRefused_data()
    {
        QTest::addColumn<QVariantMap>("user");
        QTest::addColumn<QString>("alert");
        // Clears flag 11, the right over members, and keeps the strength at 900. The lock reports
        // this with a different text than the row menu's kNoRight.
        QTest::newRow("no right over members") << actor("tok-master", 1, 900, QString(kAll).replace(11, 1, "0"))
                                               << AccountManagerController::kUnavailable;
        // Has all the flags, but a strength of 50 is below Huda's 100, so the rank check refuses.
        QTest::newRow("weaker") << actor("tok-master", 20, 50, kAll) << AccountManagerController::kSameLevel;
    }
    void lockRefused()
    {
        QFETCH(QVariantMap, user);
        QFETCH(QString, alert);
        auto c = loaded(user);
        QVERIFY(c);
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        QVERIFY(waitFor(c->toggleLock(c->accountsList().at(3))));
        QCOMPARE(lastAlert(dialogs), alert);
        // Both refusals are decided before anything is sent.
        QCOMPARE(received("accounts-edit").size(), 0);
    }

    // The editor's body: a new account with the shown locked flag; an edit with an empty password
    // keeps the stored one; a refusal keeps the panel open with the server's message.
    void editorSaves()
    {
        // The page is loaded next to the editor to show that a list already on screen picks up an
        // account saved elsewhere; its total goes from 4 to 5 below.
        auto page = loaded(kMaster);
        QVERIFY(page);
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        AddAccountController editor;
        QSignalSpy closed(&editor, &AddAccountController::closeRequested);
        // The empty second argument is what makes this a new account; the edit further down passes
        // Huda's row there.
        editor.setup(kMaster, {}, {{"colors", QVariantMap{{"1", "255|0|0"}}}});
        QVERIFY(editor.isNew());
        editor.setProperty("username", "Rami");
        editor.setProperty("locked", true);
        QVERIFY(toasts.isEmpty());
        QVERIFY(waitFor(editor.saveAccount())); // no password: nothing sent
        QCOMPARE(received("accounts-add").size(), 0);
        editor.setProperty("password", "p1");
        editor.chooseRole("Master");
        // Kind 2 refines the Master role chosen just before, and together they give type 5 and the
        // permission string expected in the body.
        editor.setMasterKind(2);
        QVERIFY(waitFor(editor.saveAccount()));
        QCOMPARE(received("accounts-add").first().toObject().value("body").toObject(),
                 (QJsonObject{{"username", "Rami"}, {"password", "p1"}, {"type", 5}, {"is_locked", true},
                              {"permissions", "11110111111111010"}}));
        // Exactly one close also shows that the earlier save without a password left the editor
        // open.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم الاضافة بنجاح"));
        QTRY_COMPARE(page->totalCount(), 5);

        // Editing Huda: the password field starts empty and stays so.
        AddAccountController edit;
        QSignalSpy editClosed(&edit, &AddAccountController::closeRequested);
        // Huda is still at index 3 although the list now has five entries.
        edit.setup(kMaster, page->accountsList().at(3).toVariantMap(), {});
        QCOMPARE(edit.property("password").toString(), QString());
        QCOMPARE(edit.property("username").toString(), QStringLiteral("Huda"));
        script({{"operation", "accounts-edit"}, {"status", 400},
                {"body", QJsonObject{{"ok", false}, {"msg_ar", "الاسم مستخدم"}, {"msg_en", "Name taken"}}}, {"times", 1}});
        QVERIFY(waitFor(edit.saveAccount()));
        QCOMPARE(lastAlert(dialogs), QStringLiteral("Name taken"));
        QCOMPARE(editClosed.size(), 0);
        QVERIFY(!edit.progress()->shown());
        edit.setProperty("username", "Huda M");
        QVERIFY(waitFor(edit.saveAccount()));
        QCOMPARE(editClosed.size(), 1);
        QCOMPARE(received("accounts-edit").last().toObject().value("body").toObject().value("password").toString(), QString());
        // The body carried an empty password and the stored one survived, while the new name was
        // taken over.
        QCOMPARE(account("acc-member").value("password").toString(), QStringLiteral("u-secret"));
        QCOMPARE(account("acc-member").value("username").toString(), QStringLiteral("Huda M"));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم التعديل بنجاح"));
    }
};

// Runs the private slots of the class above in the order they are declared, with init() and
// cleanup() around each test function or data row.
QTEST_MAIN(TestRoomAccounts)
#include "tst_room_accounts.moc"
