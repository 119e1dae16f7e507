// The meeting entry and invitation dialogs as the user sees them: tabs, fields and buttons in both
// languages, the waiting view and its dismiss, the password change and its failure, and what the
// dialogs hand to the entry (grabbed to screens/ for a look).

#include "recording_meeting_host.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"
#include "features/meeting_entry/meeting_dialogs.h"

#include "../chat/presentation/controllers/dialog_host_fixture.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Shows the real QML dialogs in a fixture window and works them by clicks, keys and controller
// calls, while the entry behind them talks to recording objects. A press goes from the dialog
// controller to a MeetingEntryFlow and ends as a connection query and log lines in a Recording,
// which each test creates for itself. The test then answers as the server would, by firing a
// socket event or calling a stored callback, and checks the dialog's reaction. Localization and
// the fixture window are shared by all tests, so a test chooses its locale before it opens a
// dialog. The imports link in the QML modules as static plugins.
Q_IMPORT_QML_PLUGIN(Morvex_MeetingEntryPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

// Decodes the literals as UTF-8, which the Arabic texts below need.
QString q(const char* text) { return QString::fromUtf8(text); }

struct Recording {
    // Declared first because members are initialised in this order and both recorders below take
    // the log. Sharing one log is what makes the order of steps across host and socket visible.
    CallLog log = std::make_shared<QStringList>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(log);
    std::shared_ptr<RecordingSocket> socket = std::make_shared<RecordingSocket>(log);
    // The flow is created with new and is not owned by the Recording; the dialog controllers below
    // take it over as a constructor argument.
    MeetingEntryFlow* flow(MeetingEntryKind kind) { return new MeetingEntryFlow(kind, host, socket); }
};

// An item that was not found gives an empty text, so the comparison fails instead of a null
// pointer being read.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestMeetingDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the localization, which was given a pointer to
    // these settings, goes before them, and the temporary directory goes last.
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<DialogHostFixture> m_host;

    // A failing QVERIFY returns only from this helper. The test is still marked as failed, but its
    // body goes on.
    void setLocale(const QString& locale) { QVERIFY(m_localization->setLocale(locale)); }

    // Hands back two guarded pointers, the controller through the last parameter and the popup as
    // the result. Both turn null when their object is deleted, which the tests use to see a dialog
    // go away.
    QPointer<QObject> showEnter(Recording& r, bool master, QPointer<EnterMeetingDialogController>& dialog)
    {
        dialog = new EnterMeetingDialogController(master, r.flow(MeetingEntryKind::EntryDialog), QColor("#1565C0"),
                                                  QColor("white"));
        dialog->show();
        return m_host->lastNamed(EnterMeetingDialogController::kDialogName);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Fonts::install();
        // The settings live in the temporary directory, so a run neither reads nor changes the
        // user's own preferences.
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        // The texts come from the directory named by MORVEX_DATA_DIR, so the variable has to be
        // set for the run.
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale("en"));
        // Makes this instance the current one for the whole program by raw pointer; this object
        // keeps ownership, and cleanupTestCase() has to clear the pointer.
        Localization::setCurrent(m_localization.get());
        m_host = std::make_unique<DialogHostFixture>();
    }

    void cleanupTestCase()
    {
        // The window goes first, while a current localization is still set. The global pointer is
        // cleared next, before the object it points to is destroyed with this class.
        m_host.reset();
        Localization::setCurrent(nullptr);
    }

    // Qt Test runs this after each test and each data row, also after a failure, so a test may end
    // with its dialog still open.
    void cleanup() { m_host->closeAll(); }

    void enterDialogTabs_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("master");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("enterLabel");
        // Within each role the button label is the same in both languages, and so is the master's
        // first tab title. The language shows only in the member's title and the master's second
        // title.
        QTest::newRow("member, en") << q("en") << false << QStringList{q("enter password")} << q("دخول");
        QTest::newRow("member, ar") << q("ar") << false << QStringList{q("ادخل كلمة السر")} << q("دخول");
        QTest::newRow("master, en") << q("en") << true << QStringList{q("تغيير كلمة السر"), q("enter")} << q("دخول غرفة الإجتماعات");
        QTest::newRow("master, ar") << q("ar") << true << QStringList{q("تغيير كلمة السر"), q("دخول")} << q("دخول غرفة الإجتماعات");
    }
    void enterDialogTabs()
    {
        QFETCH(QString, locale);
        QFETCH(bool, master);
        QFETCH(QStringList, tabs);
        QFETCH(QString, enterLabel);
        setLocale(locale);
        Recording r;
        QPointer<EnterMeetingDialogController> dialog;
        QPointer<QObject> popup = showEnter(r, master, dialog);
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        // Reads the titles from the controller's tab models, in order, so a wrong order fails as
        // well as a wrong text.
        QStringList shown;
        for (const QVariant& tab : dialog->tabs())
            shown << tab.toMap().value(q("label")).toString();
        QCOMPARE(shown, tabs);

        // Tab 1: a member types the password; a master has no field and enters at once.
        QQuickItem* field = DialogHostFixture::item(popup, q("meetingPasswordField"));
        QVERIFY(field);
        QCOMPARE(field->isVisible(), !master);
        // On the first tab a master has a separate button, meetingMasterEnter. The item
        // meetingEnter serves members here, and masters on their second tab.
        QQuickItem* enter = DialogHostFixture::item(popup, master ? q("meetingMasterEnter") : q("meetingEnter"));
        QVERIFY(enter && enter->isVisible());
        QCOMPARE(enter->property("label").toString(), enterLabel);
        m_host->grab(q("meeting_entry_%1_%2").arg(master ? q("master") : q("member"), locale));

        // The second tab reuses the items a member sees: the same password field becomes visible,
        // and meetingEnter now carries the label for saving.
        if (master) {
            m_host->click(DialogHostFixture::item(popup, q("meetingTab2")));
            QTRY_COMPARE(dialog->tab(), 2);
            QVERIFY(field->isVisible());
            QCOMPARE(DialogHostFixture::item(popup, q("meetingEnter"))->property("label").toString(), q("حفظ"));
            m_host->grab(q("meeting_entry_master_tab2_%1").arg(locale));
        }
        dialog->closeDialog();
        // The popup may be deleted or merely closed by the time of the check; both count as gone.
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
    }

    void memberEntersWithTheTypedPassword()
    {
        setLocale(q("ar"));
        Recording r;
        QPointer<EnterMeetingDialogController> dialog;
        QPointer<QObject> popup = showEnter(r, false, dialog);
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QQuickItem* field = DialogHostFixture::item(popup, q("meetingPasswordField"));
        // The click gives the field the keyboard focus; the keys below are sent to the window and
        // reach whichever item has it.
        m_host->click(field);
        for (const char key : {' ', 'p', 'w', ' ', '1'})
            QTest::keyClick(&m_host->window, key);
        // Five keys give five characters: the blank in front and the one in the middle are both
        // kept, since the password is not trimmed.
        QCOMPARE(dialog->meetingPassword(), q(" pw 1"));
        m_host->click(DialogHostFixture::item(popup, q("meetingEnter")));
        // The flow has asynchronous steps before it connects, so the query appears some time after
        // the click.
        QTRY_VERIFY(r.host->query.has_value());
        for (const auto& pair : *r.host->query) {
            // The query is a sequence of name and value pairs; the one named mp has to carry the
            // password exactly as typed.
            if (pair.first == q("mp"))
                QCOMPARE(pair.second.toString(), q(" pw 1"));
        }
        // The waiting view covers the dialog; the entry button cannot be pressed again.
        QQuickItem* waiting = DialogHostFixture::item(popup, q("meetingWaiting"));
        QTRY_VERIFY(waiting->isVisible());
        QVERIFY(!DialogHostFixture::item(popup, q("meetingEnter"))->isEnabled());
        m_host->grab(q("meeting_entry_waiting_ar"));
        // Only one connection was started by the single press; the waiting view and the disabled
        // button keep a second from being started.
        QCOMPARE(r.log->count(q("connectMeeting")), 1);

        // A locked meeting: the waiting view stays, and its dismiss hides it.
        r.socket->fire(q("room-wait"), true, QJsonObject{{q("room"), QJsonObject()}});
        QQuickItem* dismiss = DialogHostFixture::item(popup, q("meetingWaitingDismiss"));
        QVERIFY(dismiss && dismiss->isVisible());
        m_host->click(dismiss);
        QTRY_VERIFY(!waiting->isVisible());
        // Dismissing the waiting view also gives the entry button back, so the user can try again
        // in the same dialog.
        QVERIFY(DialogHostFixture::item(popup, q("meetingEnter"))->isEnabled());
    }

    void refusalShowsTheServersTextAndAllowsAnotherTry()
    {
        setLocale(q("en"));
        Recording r;
        QPointer<EnterMeetingDialogController> dialog;
        QPointer<QObject> popup = showEnter(r, false, dialog);
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        // The navigation service is one object for the whole program. A spy made here, before the
        // click, counts only the alerts of this test.
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        QQuickItem* enter = DialogHostFixture::item(popup, q("meetingEnter"));
        QVERIFY(enter && enter->isVisible());
        m_host->click(enter);
        QTRY_VERIFY(r.host->query.has_value());
        r.socket->fire(q("rejected"), true,
                       QJsonObject{{q("message"), QJsonObject{{q("msg_ar"), q("خطأ")}, {q("msg_en"), q("wrong meeting password")}}}});
        // Checked without waiting, because fire() runs the handler before it returns. The answer
        // holds both languages, and the locale set above picks msg_en.
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.first().first().toString(), q("wrong meeting password"));
        QVERIFY(!dialog->loading());
        // A refusal also has to leave the meeting socket, while the dialog itself stays open for
        // the next try.
        QVERIFY(r.log->contains(q("leave@meeting")));
        QVERIFY(DialogHostFixture::isOpen(popup));
        // Another press of the same button runs a new entry.
        r.host->query.reset();
        // The query was emptied just before, so the next time it has a value it can only come from
        // a new connection. The button must be enabled first or the click would do nothing.
        QTRY_VERIFY(enter->isEnabled());
        m_host->click(enter);
        QTRY_VERIFY(r.host->query.has_value());
        // The log is not cleared between the tries, so the count covers both.
        QCOMPARE(r.log->count(q("connectMeeting")), 2);
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("typed");
        // A QVariant holds three outcomes: true for changed, false for refused, and an invalid one
        // for a request that got no answer.
        QTest::addColumn<QVariant>("answer"); // bool, or invalid for a failure
        QTest::addColumn<bool>("closes");
        // The blanks around "new pw" have to reach the sender unchanged, although a password made
        // of blanks alone counts as none.
        QTest::newRow("changed, blanks kept") << q("  new pw ") << QVariant(true) << true;
        QTest::newRow("refused by the server") << q("new") << QVariant(false) << false;
        QTest::newRow("request failed") << q("new") << QVariant() << false;
    }
    void passwordChange()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, answer);
        QFETCH(bool, closes);
        setLocale(q("en"));
        Recording r;
        QPointer<EnterMeetingDialogController> dialog;
        QPointer<QObject> popup = showEnter(r, true, dialog);
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QStringList sent;
        // Replaces the real request with one that only notes the password; the test then plays the
        // answer itself through passwordChangeFinished().
        dialog->changePassword = [&sent](const QString& password) { sent << password; };
        dialog->setTab(2);
        dialog->setNewPassword(typed);
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        m_host->click(DialogHostFixture::item(popup, q("meetingEnter")));
        QTRY_COMPARE(sent, QStringList{typed});
        // The dialog stays in its loading state until the answer is handed in, since the recorder
        // above does not finish the change.
        QVERIFY(dialog->loading());
        QVERIFY(!r.host->query.has_value()); // no entry
        // QVariant(false) is valid and becomes a present false, a refusal; only the invalid
        // QVariant becomes nullopt, a failed request. Both have to end in an alert with the dialog
        // left open.
        dialog->passwordChangeFinished(answer.isValid() ? std::optional<bool>(answer.toBool()) : std::nullopt);
        // Success gives one toast and no alert, the other two outcomes one alert and no toast. The
        // counts are read at once, so the message has to be shown before passwordChangeFinished()
        // returns.
        QCOMPARE(toasts.count(), closes ? 1 : 0);
        QCOMPARE(alerts.count(), closes ? 0 : 1);
        if (closes) {
            QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        } else {
            QVERIFY(!dialog->loading());
            QVERIFY(DialogHostFixture::isOpen(popup));
        }
    }

    void blankNewPasswordEntersInstead()
    {
        setLocale(q("en"));
        Recording r;
        QPointer<EnterMeetingDialogController> dialog;
        showEnter(r, true, dialog);
        bool changed = false;
        dialog->changePassword = [&changed](const QString&) { changed = true; };
        dialog->setTab(2);
        // Blanks and a tab together still count as no new password, so enter() starts an entry
        // from the second tab instead of a change.
        dialog->setNewPassword(q("  \t "));
        dialog->enter();
        QTRY_VERIFY(r.host->query.has_value());
        QVERIFY(!changed);
        for (const auto& pair : *r.host->query) {
            // The blanks must not travel as a password either: mp is expected to be empty.
            if (pair.first == q("mp"))
                QCOMPARE(pair.second.toString(), QString());
        }
    }

    void meetingOpenedClosesTheDialogAndTheMenu()
    {
        setLocale(q("en"));
        Recording r;
        QPointer<EnterMeetingDialogController> dialog;
        QPointer<QObject> popup = showEnter(r, false, dialog);
        bool menuClosed = false;
        dialog->onMeetingOpened = [&menuClosed] { menuClosed = true; };
        // Guards the flow separately, because the controller is expected to be deleted while the
        // flow lives on.
        QPointer<MeetingEntryFlow> flow = dialog->flow();
        dialog->enter();
        QTRY_VERIFY(r.host->started);
        // Plays a successful answer with an empty user, room and lists, which is enough for the
        // flow to open the meeting window.
        r.host->started(QJsonObject{{q("ok"), true}, {q("user"), QJsonObject()}, {q("room"), QJsonObject()},
                                    {q("users"), QJsonArray()}, {q("private_chats"), QJsonArray()},
                                    {q("micQueue"), QJsonArray()}, {q("speakers"), QJsonArray()},
                                    {q("muted-list"), QJsonArray()}});
        QTRY_VERIFY(menuClosed);
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        // The controller itself has to be deleted, not just its popup closed.
        QTRY_VERIFY(!dialog);
        // The flow outlives the dialog and gives the public room back when the window closes.
        QVERIFY(flow);
        r.host->windowClosed(true);
        // The flow goes away by itself once the window has closed. Waiting for that first means
        // that its closing steps are already in the log when the next line reads it.
        QTRY_VERIFY(!flow);
        QVERIFY(r.log->contains(q("restoreStatus")));
    }

    void invitationDialog_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("message");
        // The two blanks at each end are part of the expected text, and MASTER stays in Latin
        // letters in both languages.
        QTest::newRow("en") << q("en") << q("  you have been invited to join meeting room by MASTER  ");
        QTest::newRow("ar") << q("ar") << q("  تم دعوتك للانضمام إلى غرفة الإجتماعات الخاصة من قبل MASTER  ");
    }
    void invitationDialog()
    {
        QFETCH(QString, locale);
        QFETCH(QString, message);
        setLocale(locale);
        Recording r;
        auto* dialog = new InviteMeetingDialogController(r.flow(MeetingEntryKind::Invitation), QColor("#6A1B9A"),
                                                         QColor("white"));
        dialog->show();
        QPointer<QObject> popup = m_host->lastNamed(InviteMeetingDialogController::kDialogName);
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QCOMPARE(textOf(DialogHostFixture::item(popup, q("inviteMeetingMessage"))), message);
        m_host->grab(q("meeting_invitation_%1").arg(locale));

        m_host->click(DialogHostFixture::item(popup, q("inviteMeetingAgree")));
        QTRY_VERIFY(r.host->query.has_value());
        // The acceptance has to be the first line of the log, ahead of any step that leaves the
        // public room or connects the meeting, and it goes out on the public socket.
        QCOMPARE(r.log->first(), q("invite-response@room {\"msg\":\"1\"}"));
        // As in the entry dialog, the waiting view blocks the answers underneath, so the
        // invitation cannot be accepted twice.
        QVERIFY(!DialogHostFixture::item(popup, q("inviteMeetingAgree"))->isEnabled());
        QVERIFY(DialogHostFixture::item(popup, q("meetingWaitingDismiss"))->isVisible());
        m_host->grab(q("meeting_invitation_waiting_%1").arg(locale));

        // The waiting view covers the answers until it is dismissed; refusing then gives the entry up
        // and answers {"value": 0}.
        m_host->click(DialogHostFixture::item(popup, q("meetingWaitingDismiss")));
        QTRY_VERIFY(!DialogHostFixture::item(popup, q("meetingWaiting"))->isVisible());
        // Drops the lines written by the acceptance, so that the final comparison covers the
        // refusal alone.
        r.log->clear();
        m_host->click(DialogHostFixture::item(popup, q("inviteMeetingRefuse")));
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        // The whole log is compared: the meeting socket is left first, then the refusal goes out
        // on the public socket, and no other step may be logged. The refusal sends the number 0
        // under "value", while the acceptance sent the string "1" under "msg".
        QCOMPARE(*r.log, (QStringList{q("leave@meeting"), q("invite-response@room {\"value\":0}")}));
    }
};

// Supplies main() with the application object that the window and the queued steps need. The class
// is defined in this source file, so its moc output is included below.
QTEST_MAIN(TestMeetingDialogs)
#include "tst_meeting_dialogs.moc"
