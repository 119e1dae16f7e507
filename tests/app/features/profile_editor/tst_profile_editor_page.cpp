// The profile editor in the room window, end to end against the test backend: the own profile's
// edit icon opens the editor in place of the profile panel, the member edits texts, a privacy box,
// a colour and the entry effect, saves (the backend receives the three requests for this member
// and room), changes the password (the fields empty), and back shows the profile with the new
// values. Screens in English and Arabic.

#include "room_window_fixture.h"

#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/controllers/user_change_profile_bloc.h"
#include "features/profile/profile_image_preview.h"
#include "features/profile/user_profile_controller.h"
#include "features/profile_editor/change_user_profile_controller.h"
#include "features/profile_editor/profile_entry_option_preview.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtGui/QImage>

// Runs the real room window against the test backend and checks each step at both ends. The tests
// seed a member over the backend's /__test paths, tell the room's bloc to show a profile, then
// mostly act as a user would, by clicking and typing on items found by object name. What happened
// is read back from the page controllers, the bloc's flags and the backend's own store. Seeding
// must come before the profile is shown, since the page loads its data from that store. The plugin
// macros pull the statically built QML modules into this test binary.
Q_IMPORT_QML_PLUGIN(Morvex_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_MomentsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ProfileEditorPlugin)

using namespace Qt::StringLiterals;

class TestProfileEditorPage : public QObject {
    Q_OBJECT

    RoomWindowFixture f;

    // The default body is Undefined rather than Null because null is itself a JSON value and
    // Undefined is the absence of one.
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return f.backend->control(method, path, body);
    }
    // Fetched anew on each call, so a result taken before a save does not show that save.
    QJsonObject store() { return control("GET", u"/__test/profiles"_s).toObject(); }
    ChatBloc& bloc() { return *f.room->bloc; }

    // The signed-in member "m-me" with a profile that allows the colours and offers two entry
    // effects, a picture (slot 1) and a video (slot 3).
    RemoteUser seedOwnProfile()
    {
        // The member id is put on the session's user before the function returns a copy of that
        // user, so the copy carries m-me as well.
        auto& session = MainUserSession::instance();
        FileModel own;
        own.id = u"m-me"_s;
        session.user->member = own;
        // Ties the session's current token to m-me in the backend, under the same id as the
        // profile posted next.
        control("POST", u"/__test/profiles/token"_s, QJsonObject{{"token", session.user->token}, {"memberId", "m-me"}});
        // The permissions come as a number, a bool and the string "true", so the editor has to
        // read more than one form. The entry slots are 1 and 3 with a gap between them: the later
        // check for slot 3 would fail if the code used the option's list position, which is 1.
        control("POST", u"/__test/profiles/member"_s,
                QJsonObject{{"id", "m-me"},
                            {"profile", QJsonObject{{"username", "Tester"}, {"nickname", "Tester"}, {"job", "Baker"},
                                                    {"is_animated_text", true}, {"is_girl", false},
                                                    {"settings", QJsonObject{{"can_name_color", 1}, {"can_img_color", true},
                                                                             {"can_background_color", "true"},
                                                                             {"can_background_img", true}, {"can_flash", true}}},
                                                    {"profile_entry_options",
                                                     QJsonArray{QJsonObject{{"slot", 1}, {"media", "uploads/entry/pic.png"}},
                                                                QJsonObject{{"slot", 3}, {"media", "uploads/entry/clip.webm"}}}}}}});
        // The picture is drawn and encoded in memory, so the test needs no image file. Only
        // pic.png gets real bytes; the test opens the preview of that option and only selects the
        // video one.
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        control("POST", u"/__test/profile_editor/media"_s,
                QJsonObject{{"name", "pic.png"}, {"type", "image/png"}, {"base64", QString::fromLatin1(png.toBase64())}});
        return *session.user;
    }

    template <typename T>
    T* controllerOf(const QString& panelName)
    {
        // The panel is looked up by name and its "item" property holds the page now loaded in it.
        // The result is null while the panel is missing or hidden, while no page is loaded, and
        // when the page's controller is not a T. Callers can therefore poll it both for a page to
        // appear and for it to go away.
        QQuickItem* panel = f.item(panelName);
        if (!panel || !panel->isVisible())
            return nullptr;
        auto* page = panel->property("item").value<QQuickItem*>();
        return page ? page->property("controller").value<T*>() : nullptr;
    }

    void click(QQuickItem* item)
    {
        // A null item fails here before it is used. QVERIFY returns from this helper only, so the
        // caller still goes on to its next line.
        QVERIFY(item);
        QTRY_VERIFY(item->isVisible());
        // The tap lands at a position in the window, so an item further down a scrolled page must
        // be brought into view first.
        quick_probe::scrollIntoView(item);
        QVERIFY(quick_probe::tap(item));
    }

    // Types into a field as a person does: focus it with a click, select what it holds, type over it.
    void typeInto(QQuickItem* field, const QString& text)
    {
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Without selecting everything, the new text would join the old one, giving something like
        // "BakerPainter" in place of "Painter".
        QTest::keyClick(f.window.get(), Qt::Key_A, Qt::ControlModifier);
        // Each character is sent as the text of a key event with no particular key code, so
        // letters of any script can be typed.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, f.window.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTRY_COMPARE(field->property("text").toString(), text);
    }

private slots:
    void initTestCase()
    {
        // Runs once for the whole class, so all tests and data rows share one backend process. The
        // null audio outputs are set before a window exists and let videos play on a machine
        // without a sound device.
        f.startBackend();
        ProfileEntryOptionPreview::soundOptions().audioOutput = u"null"_s;
        MpvVideoItem::playerOptions().audioOutput = u"null"_s;
    }

    void init()
    {
        // Runs before each test and again before each data row. The bloc is renewed before the
        // room is entered because RootProviders is shared by the whole process and would carry the
        // earlier test's editing state along.
        f.prepare();
        RootProviders::instance().fresh<UserChangeProfileBloc>(u"UserChangeProfileBloc"_s);
        f.enter();
        f.load(QSize(1100, 800));
    }

    void cleanup() { f.tearDown(); }

    void editTheOwnProfile_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en";
        QTest::newRow("Arabic") << "ar";
    }
    void editTheOwnProfile()
    {
        QFETCH(QString, locale);
        // The window was already loaded by init, so the language changes on a live window and its
        // texts have to follow.
        f.loc->setLocale(locale);
        const RemoteUser me = seedOwnProfile();
        // The two handlers below write to these locals by reference, while their context object,
        // the test class, lives on after the function. That is why both connections are cut at the
        // end.
        int pops = 0;
        const auto popped = connect(&NavigationService::instance(), &NavigationService::routePopped, this, [&pops] { ++pops; });
        QStringList toasts;
        const auto toasted = connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                                     [&toasts](const QString& text, int, const QString&) { toasts << text; });

        // The own profile as the panel: edit and back only.
        bloc().add(SwitchShowUserProfile{me});
        UserProFileController* profile = nullptr;
        // The assignment inside the condition is repeated at each poll, so the pointer is set as
        // soon as the page has loaded.
        QTRY_VERIFY((profile = controllerOf<UserProFileController>(u"profilePanel"_s)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(profile->hasData(), 10000);
        QVERIFY(profile->isMe());
        QTRY_VERIFY(f.item(u"profileEdit"_s)->isVisible());
        QVERIFY(!f.item(u"profileLike"_s)->isVisible());

        // The edit icon: the editor takes the panel's place, built from the loaded profile.
        click(f.item(u"profileEdit"_s));
        ChangeUserProfileController* editor = nullptr;
        QTRY_VERIFY((editor = controllerOf<ChangeUserProfileController>(u"profileEditorPanel"_s)) != nullptr);
        // Waited for, since the old panel may still be visible at the moment the editor's
        // controller is first found. The two bloc flags below must then be opposite: editor on,
        // profile off.
        QTRY_VERIFY(!f.item(u"profilePanel"_s)->isVisible());
        QVERIFY(!f.item(u"usersSlot"_s)->isVisible());
        QVERIFY(bloc().showEditUserProfile);
        QVERIFY(!bloc().showUserProfile);
        // Member id, token and room id are what the save requests are later checked for, so they
        // are compared with their sources before any edit.
        QCOMPARE(editor->memberId(), u"m-me"_s);
        QCOMPARE(editor->token(), MainUserSession::instance().user->token);
        QCOMPARE(editor->roomId(), RoomSession::instance().roomModel->id);
        QCOMPARE(editor->mainColor(), bloc().background1Color);
        QCOMPARE(editor->texts().value("job").toString(), u"Baker"_s);
        QCOMPARE(editor->entryOptions().size(), 2);
        QTRY_COMPARE(f.item(u"field_jobInput"_s)->property("text").toString(), u"Baker"_s);
        QVERIFY(f.item(u"swatchNameColor"_s)->isVisible());
        QVERIFY(f.item(u"backgroundPictureButton"_s)->isVisible());
        // Nothing in the seeded settings concerns this flag, so it stays hidden, while the flash
        // flag is shown because can_flash was granted.
        QVERIFY(!f.item(u"flagShowCountry"_s)->isVisible());
        QVERIFY(f.item(u"flagFlash"_s)->isVisible());
        QVERIFY(!f.item(u"noEntryOptions"_s)->isVisible());

        // Edits through the views reach the controller.
        typeInto(f.item(u"field_jobInput"_s), u"Painter"_s);
        QCOMPARE(editor->texts().value("job").toString(), u"Painter"_s);
        click(f.item(u"flagFlashBox"_s));
        QTRY_VERIFY(editor->property("flash").toBool());
        click(f.item(u"entryOption3"_s));
        QTRY_COMPARE(editor->selectedSlot(), 3);
        QTRY_VERIFY(f.item(u"entryOption3Radio"_s)->property("checked").toBool());
        // Choosing an offered option must not leave the button of slot 0 checked too: the choices
        // exclude each other.
        QVERIFY(!f.item(u"entrySlot0Button"_s)->property("checked").toBool());
        f.grab(u"editor_profile_tab_"_s + locale);

        // The colour dialog stores the colour picked.
        click(f.item(u"swatchNameColor"_s));
        QQuickItem* area = nullptr;
        QTRY_VERIFY((area = quick_probe::shown(f.root(), u"colorPickerArea"_s)) != nullptr);
        // Clicks two pixels inside the top right corner, where the picker gives its strongest and
        // brightest colour. The check after OK asks for more than 200 of 255 in both saturation
        // and value, which leaves room for the small offset. The mouse event takes window
        // coordinates, hence mapToScene.
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, area->mapToScene(QPointF(area->width() - 2, 2)).toPoint());
        f.grab(u"editor_colour_"_s + locale);
        click(quick_probe::shown(f.root(), u"colorPickerOk"_s));
        QTRY_VERIFY(editor->nameColor().saturation() > 200 && editor->nameColor().value() > 200);

        // The preview of the picture option.
        click(f.item(u"entryOption1Preview"_s));
        QQuickItem* picture = nullptr;
        QTRY_VERIFY((picture = quick_probe::shown(f.root(), u"entryOptionPreviewPicture"_s)) != nullptr);
        // Ready is reached only once the PNG uploaded by seedOwnProfile has been fetched and
        // decoded.
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        f.grab(u"editor_preview_"_s + locale);
        click(quick_probe::shown(f.root(), u"entryOptionPreviewClose"_s));
        QTRY_VERIFY(!quick_probe::shown(f.root(), u"entryOptionPreviewPicture"_s));

        // Save: three requests for this member, with this room and token.
        QSignalSpy saved(editor, &ChangeUserProfileController::saveFinished);
        click(f.item(u"saveProfileButton"_s));
        QVERIFY(saved.wait(10000));
        QVERIFY(saved.first().first().toBool());
        QStringList paths;
        for (const QJsonValue& r : store().value("received").toArray()) {
            const QJsonObject o = r.toObject();
            // The backend logs other requests as well, such as loads, so only paths under /member/
            // are looked at.
            if (!o.value("path").toString().startsWith("/member/"_L1))
                continue;
            paths << o.value("path").toString();
            QCOMPARE(o.value("room_id").toString(), RoomSession::instance().roomModel->id);
            QCOMPARE(o.value("token").toString(), MainUserSession::instance().user->token);
        }
        // The whole list is compared, so the order counts and a repeated or additional request
        // fails the test. It also means the log must hold no saves from the previous language's
        // row.
        QCOMPARE(paths, (QStringList{u"/member/m-me/update"_s, u"/member/m-me/update-img"_s,
                                     u"/member/m-me/update-background"_s}));
        const QJsonObject stored = store().value("members").toObject().value("m-me").toObject().value("profile").toObject();
        QCOMPARE(stored.value("job").toString(), u"Painter"_s);
        QCOMPARE(stored.value("is_flash"), QJsonValue(true));
        QCOMPARE(stored.value("profile_entry_selected_slot").toInt(), 3);
        // Compared with the text form of the colour the controller holds now, because the exact
        // colour picked depends on the size of the picker area.
        QCOMPARE(stored.value("name_color").toString(), ChangeUserProfileController::colorText(editor->nameColor()));
        QVERIFY(stored.value("name_color").toString() != "240|180|40"_L1);
        QVERIFY(toasts.contains(ChangeUserProfileController::kSaved));

        // The password tab: the change goes through and the fields empty.
        click(f.item(u"editorTab1"_s));
        QTRY_VERIFY(f.item(u"passwordTab"_s)->isVisible());
        typeInto(f.item(u"newPasswordSecret"_s), u"n3w-pass"_s);
        typeInto(f.item(u"confirmPasswordSecret"_s), u"n3w-pass"_s);
        QCOMPARE(editor->newPassword(), u"n3w-pass"_s);
        f.grab(u"editor_password_tab_"_s + locale);
        QSignalSpy changed(editor, &ChangeUserProfileController::passwordFinished);
        click(f.item(u"savePasswordButton"_s));
        QVERIFY(changed.wait(10000));
        QVERIFY(changed.first().first().toBool());
        // Read from the backend itself, so the success reported by the signal is not the only
        // proof.
        QCOMPARE(control("GET", u"/__test/profile_editor/password/m-me"_s).toObject().value("password").toString(),
                 u"n3w-pass"_s);
        // The first field is waited for and the second compared at once: by the time one is empty,
        // the other must be too.
        QTRY_COMPARE(f.item(u"newPasswordSecret"_s)->property("text").toString(), QString());
        QCOMPARE(f.item(u"confirmPasswordSecret"_s)->property("text").toString(), QString());

        // Back: the own profile shows again, loaded with the saved values; nothing was popped.
        click(f.item(u"editorBack"_s));
        // Waits for the editor to go before fetching the profile's controller again; the pointer
        // from the start of the test belonged to the page that the editor replaced.
        QTRY_VERIFY(!controllerOf<ChangeUserProfileController>(u"profileEditorPanel"_s));
        QTRY_VERIFY((profile = controllerOf<UserProFileController>(u"profilePanel"_s)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(profile->hasData(), 10000);
        QCOMPARE(profile->data().value("job").toString(), u"Painter"_s);
        QVERIFY(!bloc().showEditUserProfile);
        f.grab(u"editor_back_to_profile_"_s + locale);
        // Going back from the editor swaps panels in the room window, so no route may be popped; a
        // pop would mean leaving the page beneath.
        QCOMPARE(pops, 0);
        disconnect(popped);
        disconnect(toasted);
    }

    // Another member's profile has no edit icon; the moments panel clears the editor.
    void editorOnlyForTheOwnProfile()
    {
        const RemoteUser me = seedOwnProfile();
        control("POST", u"/__test/profiles/member"_s, QJsonObject{{"id", "m-nour"}, {"profile", QJsonObject{{"username", "Nour"}}}});
        // The user id and the member id differ on purpose: the profile was stored under m-nour, so
        // loading it by u-nour would not find it.
        RemoteUser nour = RemoteUser::fromJson(QJsonObject{{"_id", "u-nour"}, {"username", "Nour"}, {"type", 20},
                                                           {"member", QJsonObject{{"_id", "m-nour"}}}});
        bloc().add(SwitchShowUserProfile{nour});
        UserProFileController* profile = nullptr;
        QTRY_VERIFY((profile = controllerOf<UserProFileController>(u"profilePanel"_s)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(profile->hasData(), 10000);
        QVERIFY(!profile->isMe());
        QVERIFY(!f.item(u"profileEdit"_s)->isVisible());
        // Called directly, past the hidden icon, to show that the controller itself refuses to
        // open the editor for someone else.
        profile->openEditor();
        // There is no change to poll for when nothing should happen, so queued events get a fixed
        // 50 ms before the flag is checked.
        QTest::qWait(50);
        QVERIFY(!bloc().showEditUserProfile);

        // Own profile → editor → the moments panel replaces it.
        bloc().add(SwitchShowUserProfile{nour});
        // Sending the profile that is already open closes it. Waiting for that matters, because
        // otherwise the next lookup could return the controller of m-nour, which already has its
        // data.
        QTRY_VERIFY(!controllerOf<UserProFileController>(u"profilePanel"_s));
        bloc().add(SwitchShowUserProfile{me});
        QTRY_VERIFY((profile = controllerOf<UserProFileController>(u"profilePanel"_s)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(profile->hasData(), 10000);
        profile->openEditor();
        QTRY_VERIFY(controllerOf<ChangeUserProfileController>(u"profileEditorPanel"_s));
        bloc().add(SwitchShowGlobalMoments{true});
        // The editor was open without any save or back, so showing the moments has to close it by
        // itself.
        QTRY_VERIFY(!controllerOf<ChangeUserProfileController>(u"profileEditorPanel"_s));
        QTRY_VERIFY(f.item(u"momentsPanel"_s)->isVisible());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(TestProfileEditorPage)
#include "tst_profile_editor_page.moc"
