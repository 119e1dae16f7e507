// The audio picker's mode chooser and the upload's progress dialog as views in the dialog host:
// what each way through the picker gives, the folder's play list for "play all", the percentage
// shown, and pictures in English and Arabic.

#include "../../controllers/dialog_host_fixture.h"

#include "core/localization/localization.h"
#include "features/chat/presentation/widgets/music/audio_picker_screen.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest/QtTest>

// A QML module linked statically is registered through this macro; without it the engine would not
// find the module when a view imports it.
Q_IMPORT_QML_PLUGIN(Morvex_RoomMusicPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using namespace Qt::StringLiterals;

class TstAudioPickerViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The settings live in the temporary folder, so a test run leaves the user's own
        // preferences alone.
        m_preferences = std::make_unique<QSettings>(m_dir.filePath(u"prefs.ini"_s), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->initialize(QLocale(QLocale::English)).isSuccess());
        // A raw pointer to an object this class owns, which is why cleanupTestCase sets it back to
        // null.
        Localization::setCurrent(m_localization.get());
        // A folder with two songs, a text, a file without extension and a sub-folder named like a song.
        QDir dir(m_dir.path());
        // mkpath also creates the parent "songs", which the files written below need. c.mp3 itself
        // is a folder and must not turn up in a play list.
        QVERIFY(dir.mkpath(u"songs/c.mp3"_s));
        for (const QString& name : {u"songs/b.MP3"_s, u"songs/a.ogg"_s, u"songs/notes.txt"_s, u"songs/cover"_s}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        m_host = std::make_unique<DialogHostFixture>();
    }

    void cleanupTestCase()
    {
        // The dialogs go first, while the localization their texts come from is still current.
        m_host.reset();
        // The hook is shared by the whole program and pickGivesTheSelection replaces it, so the
        // version that shows the file request is put back.
        AudioPickerScreen::hooks().pickFile = [](AudioPickerScreen::PathDone done) { AudioFileRequest::show(std::move(done)); };
        Localization::setCurrent(nullptr);
    }

    // Runs after each data row too, so a dialog left open by a failed row cannot be taken for the
    // next row's.
    void cleanup() { m_host->closeAll(); }

    // The file comes from the (stand-in) system chooser; the mode from a tap in the real chooser.
    void pickGivesTheSelection_data()
    {
        QTest::addColumn<QString>("file");          // "" cancels the file chooser
        QTest::addColumn<QString>("tap");           // the chooser's row, or "outside"
        QTest::addColumn<bool>("expectResult");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("playlist");
        QTest::addColumn<int>("index");
        const QString a = u"songs/a.ogg"_s, b = u"songs/b.MP3"_s;
        QTest::newRow("file chooser cancelled") << QString() << QString() << false << 0 << QStringList() << 0;
        QTest::newRow("tap outside the chooser") << b << u"outside"_s << false << 0 << QStringList() << 0;
        QTest::newRow("repeat one") << b << u"musicModeRepeatOne"_s << true << int(MusicPlaybackMode::repeatOne)
                                    << QStringList{b} << 0;
        // The folder's songs in name order are a.ogg and b.MP3, so picking b gives index 1. The
        // upper-case extension counts as a song; the text, the file without extension and the
        // folder c.mp3 are left out.
        QTest::newRow("play all from the second song") << b << u"musicModePlayAll"_s << true
                                                        << int(MusicPlaybackMode::playAll) << QStringList{a, b} << 1;
        // The picked file is not among the folder's songs, so it is put in front of them:
        // notes.txt, a, b, with index 0.
        QTest::newRow("play all from a file that is no song") << u"songs/notes.txt"_s << u"musicModePlayAll"_s << true
                                                              << int(MusicPlaybackMode::playAll)
                                                              << QStringList{u"songs/notes.txt"_s, a, b} << 0;
    }
    void pickGivesTheSelection()
    {
        QFETCH(QString, file);
        QFETCH(QString, tap);
        QFETCH(bool, expectResult);
        QFETCH(int, mode);
        QFETCH(QStringList, playlist);
        QFETCH(int, index);
        const QString path = file.isEmpty() ? QString() : m_dir.filePath(file);
        // Answers at once, inside the call that asks. An empty path stands for a cancelled
        // chooser.
        AudioPickerScreen::hooks().pickFile = [path](AudioPickerScreen::PathDone done) { done(path); };
        // Counted rather than flagged, so that a second answer to the same request is noticed.
        int answers = 0;
        std::optional<MusicSelectionResult> got;
        AudioPickerScreen::pickWithPlaybackMode([&](const std::optional<MusicSelectionResult>& r) {
            ++answers;
            got = r;
        });
        if (!tap.isEmpty()) {
            // A QPointer turns null if the dialog is deleted on closing, so the check after the
            // tap does not hold a dangling pointer.
            QPointer<QObject> chooser = m_host->lastNamed(PlaybackModeChooser::kDialogName);
            QTRY_VERIFY(DialogHostFixture::isOpen(chooser));
            if (tap == u"outside"_s)
                QTest::mouseClick(&m_host->window, Qt::LeftButton, {}, QPoint(5, 5));
            else
                m_host->click(DialogHostFixture::item(chooser, tap));
            QTRY_VERIFY(!DialogHostFixture::isOpen(chooser));
        }
        QTRY_COMPARE(answers, 1);
        QCOMPARE(got.has_value(), expectResult);
        // A cancelled pick ends here, since there is no selection to compare.
        if (!got)
            return;
        QCOMPARE(got->path, path);
        QCOMPARE(int(got->mode), mode);
        // The rows name files relative to the temporary folder, whose path is known only at run
        // time; the picker returns full paths.
        QStringList full;
        for (const QString& entry : playlist)
            full << m_dir.filePath(entry);
        QCOMPARE(got->playlist, full);
        QCOMPARE(got->selectedIndex, index);
        // Leaves time for a late second answer before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(answers, 1); // closing after the choice answers nothing more
    }

    void progressShowsWholePercent_data()
    {
        QTest::addColumn<QList<qint64>>("steps"); // sent, total pairs
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing known yet") << QList<qint64>{} << u"0%"_s;
        QTest::newRow("a quarter") << QList<qint64>{50, 200} << u"25%"_s;
        // 199 of 200 is 99.5 percent, so rounding to the nearest would show 100% before the upload
        // is finished.
        QTest::newRow("rounded down") << QList<qint64>{199, 200} << u"99%"_s;
        // 1 of 3 gives 33; the next step, 5 of 0, has no usable total, so the 33 stays.
        QTest::newRow("unknown total keeps the last") << QList<qint64>{1, 3, 5, 0} << u"33%"_s;
        QTest::newRow("done") << QList<qint64>{10, 20, 20, 20} << u"100%"_s;
    }
    void progressShowsWholePercent()
    {
        QFETCH(QList<qint64>, steps);
        QFETCH(QString, text);
        MusicUploadProgress* progress = MusicUploadProgress::show();
        QObject* popup = m_host->lastNamed(MusicUploadProgress::kDialogName);
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        // Takes two entries per round. The empty list skips the loop and so checks the text shown
        // before any report.
        for (qsizetype i = 0; i + 1 < steps.size(); i += 2)
            progress->setProgress(steps[i], steps[i + 1]);
        QCOMPARE(progress->text(), text);
        // The object's own text is compared directly above, while the label in the view is given
        // time to follow.
        QTRY_COMPARE(DialogHostFixture::item(popup, u"musicUploadPercent"_s)->property("text").toString(), text);
        // A tap outside does not close it; only the flow does.
        QTest::mouseClick(&m_host->window, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(DialogHostFixture::isOpen(popup));
        progress->close();
        QTRY_VERIFY(!DialogHostFixture::isOpen(popup));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("ar") << u"ar"_s;
    }
    void pictures()
    {
        QFETCH(QString, lang);
        QVERIFY(m_localization->setLocale(lang));
        // The answer is ignored because this test is about looks; the chooser is closed without a
        // choice.
        AudioPickerScreen::_showPlaybackModeChooser([](std::optional<MusicPlaybackMode>) {});
        QObject* chooser = m_host->lastNamed(PlaybackModeChooser::kDialogName);
        QTRY_VERIFY(DialogHostFixture::isOpen(chooser));
        QQuickItem* title = DialogHostFixture::item(chooser, u"musicModeTitle"_s);
        QQuickItem* playAll = DialogHostFixture::item(chooser, u"musicModePlayAll"_s);
        QVERIFY(title && playAll);
        // The title is the same Arabic text in the English row as well, so it does not follow the
        // chosen language.
        QCOMPARE(title->property("text").toString(), u"اختر طريقة التشغيل"_s);
        // Right to left in both languages: the title hugs the right edge.
        QVERIFY(title->mapToScene(QPointF(title->width(), 0)).x() > playAll->mapToScene(QPointF(playAll->width() - 40, 0)).x());
        m_host->grab(u"music-mode-chooser-"_s + lang);
        // Closes the chooser so that it does not appear in the progress dialog's picture.
        m_host->closeAll();

        MusicUploadProgress* progress = MusicUploadProgress::show();
        progress->setProgress(42, 100);
        QTRY_VERIFY(DialogHostFixture::isOpen(m_host->lastNamed(MusicUploadProgress::kDialogName)));
        m_host->grab(u"music-upload-progress-"_s + lang);
        progress->close();
        // The localization is shared by the tests of this class, so the language goes back to
        // English.
        QVERIFY(m_localization->setLocale(u"en"_s));
    }

private:
    // Members are destroyed in reverse order: the host before the localization, the localization
    // before the settings it points to, and the folder last.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<DialogHostFixture> m_host;
};

QTEST_MAIN(TstAudioPickerViews)
#include "tst_audio_picker_views.moc"
