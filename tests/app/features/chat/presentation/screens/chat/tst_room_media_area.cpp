// The room's media area and the own microphone in the room window, against the test backend's
// speaker lists: the speaker strip with two speakers (one heard, one muted by a supervisor) in
// both languages, and the own microphone paused by a supervisor and resumed, as the talk button,
// the own user row and the media client see it. Screens go to <build>/screens/.

#include "room_window_fixture.h"

#include "core/navigation/navigation_service.h"
#include "features/chat/presentation/controllers/volume_bloc.h"

#include <QtCore/QJsonArray>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQml/QQmlProperty>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

class TstRoomMediaArea : public QObject {
    Q_OBJECT

    RoomWindowFixture f;

    ChatBloc& bloc() { return *f.room->bloc; }

    // Sets the backend's lists; the room hears of them as the service tells it.
    void setMic(const QStringList& speakers, const QStringList& muted)
    {
        f.backend->control("POST", QStringLiteral("/__test/room/mic"),
                           QJsonObject{{"speakers", QJsonArray::fromStringList(speakers)},
                                       {"mutedSpeakers", QJsonArray::fromStringList(muted)}});
        QTRY_COMPARE(bloc().speakerQueue, speakers);
        QTRY_COMPARE(bloc().mutedSpeakers, muted);
    }

    // A joined user other than the own one.
    RemoteUser other() const
    {
        for (const RemoteUser& u : RoomSession::instance().joinedUsers) {
            if (u.id != f.room->ownId && !u.username.isEmpty())
                return u;
        }
        return {};
    }

    QList<QQuickItem*> avatars() const
    {
        QList<QQuickItem*> out;
        quick_probe::collect(f.root(), QStringLiteral("speakerAvatar"), out);
        return out;
    }

    QString ownMicMark() const
    {
        QQuickItem* row = f.item(QStringLiteral("userRow_") + f.room->ownId);
        QList<QQuickItem*> marks;
        quick_probe::collect(row, QStringLiteral("micMark"), marks);
        return marks.isEmpty() ? QStringLiteral("<no mark>") : marks.first()->property("source").toUrl().toString();
    }

private slots:
    void initTestCase() { f.startBackend(); }

    void init()
    {
        f.prepare();
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        auto& own = *MainUserSession::instance().user;
        own.canUseMic = true;
        own.serverCanUseMic = true;
    }

    void cleanup() { f.tearDown(); }

    // Two speakers, one muted by a supervisor, the other heard, numbered in the level map's order.
    void speakerStripWithTwoSpeakers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void speakerStripWithTwoSpeakers()
    {
        QFETCH(QString, locale);
        QVERIFY(f.loc->setLocale(locale));
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        const RemoteUser peer = other();
        QVERIFY(!peer.id.isEmpty());
        const QString me = f.room->ownId;
        const QString myName = MainUserSession::instance().user->username;
        setMic({me, peer.id}, {peer.id});
        // The peer is heard loudly, the own user just at the threshold (no ring); a third name
        // heard without a speaker place gets no avatar.
        VolumeBloc* volume = bloc().volumeBloc();
        volume->add(VolumeChange{myName, 0.08});
        volume->add(VolumeChange{peer.username, 0.6});
        volume->add(VolumeChange{QStringLiteral("Nobody"), 0.9});
        QTRY_COMPARE(avatars().size(), 2);
        QTRY_VERIFY(f.item(QStringLiteral("speakerStrip"))->isVisible());

        QHash<QString, QQuickItem*> byUser;
        for (QQuickItem* a : avatars())
            byUser.insert(a->property("userId").toString(), a);
        QVERIFY(byUser.contains(me) && byUser.contains(peer.id));
        const auto child = [](QQuickItem* avatar, const char* name) {
            QList<QQuickItem*> found;
            quick_probe::collect(avatar, QString::fromLatin1(name), found);
            return found.value(0);
        };
        QTRY_VERIFY(byUser[peer.id]->property("ring").toBool());
        QVERIFY(!byUser[me]->property("ring").toBool());
        QCOMPARE(QQmlProperty::read(child(byUser[peer.id], "speakerRing"), QStringLiteral("border.width")).toInt(), 3);
        QCOMPARE(QQmlProperty::read(child(byUser[me], "speakerRing"), QStringLiteral("border.width")).toInt(), 0);
        QVERIFY(child(byUser[peer.id], "speakerMutedBadge")->isVisible());
        QVERIFY(!child(byUser[me], "speakerMutedBadge")->isVisible());

        // Positions follow the level map's order; the room window keeps its layout in Arabic,
        // so the first speaker is on the left in both languages.
        const int mine = byUser[me]->property("position").toInt();
        const int theirs = byUser[peer.id]->property("position").toInt();
        QCOMPARE(QSet<int>({mine, theirs}), QSet<int>({1, 2}));
        QQuickItem* first = mine == 1 ? byUser[me] : byUser[peer.id];
        QQuickItem* second = mine == 1 ? byUser[peer.id] : byUser[me];
        const auto firstBeforeSecond = [&] {
            const qreal firstX = first->mapToScene(QPointF(0, 0)).x();
            const qreal secondX = second->mapToScene(QPointF(0, 0)).x();
            return firstX < secondX;
        };
        QTRY_VERIFY(firstBeforeSecond());
        // The number and the badge stay at the bottom right in both directions.
        QQuickItem* number = child(first, "speakerPosition");
        QVERIFY(number->mapToItem(first, QPointF(0, 0)).x() > first->width() / 2);
        // The badge reaches below the band and is drawn over the messages, not cut off.
        QQuickItem* badge = child(byUser[peer.id], "speakerMutedBadge");
        QQuickItem* strip = f.item(QStringLiteral("speakerStrip"));
        QVERIFY(!strip->clip());
        QVERIFY(badge->mapToItem(strip, QPointF(0, badge->height())).y() > strip->height());
        f.grab(QStringLiteral("media_area_%1_two_speakers").arg(locale));

        // Lifting the mute takes the badge away; the peer leaving the speakers removes its avatar.
        setMic({me, peer.id}, {});
        QTRY_VERIFY(!child(byUser[peer.id], "speakerMutedBadge")->isVisible());
        setMic({me}, {});
        QTRY_COMPARE(avatars().size(), 1);
        QCOMPARE(avatars().first()->property("userId").toString(), me);
    }

    // The strip on its own under a mirrored layout: the avatars run from the right, while each
    // avatar keeps its number and muted badge at its bottom-right corner.
    void mirroredStripKeepsItsCorners()
    {
        SpeakerStripModel model;
        SpeakerStripModel::Speaker a;
        a.userId = QStringLiteral("a");
        a.position = 1;
        a.ring = true;
        SpeakerStripModel::Speaker b;
        b.userId = QStringLiteral("b");
        b.position = 2;
        b.muted = true;
        model.setSpeakers({a, b});
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Morvex.Room\n"
                          "Rectangle { width: 300; height: 80; color: 'white'\n"
                          "  required property SpeakerStripModel model\n"
                          "  LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                          "  SpeakerStrip { width: parent.width; speakers: parent.model; background: '#dde7f0' } }",
                          QUrl(QStringLiteral("qrc:/test/Strip.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(300, 80);
        auto* rootItem = qobject_cast<QQuickItem*>(object.get());
        rootItem->setParentItem(window.contentItem());
        window.show();
        QList<QQuickItem*> shownAvatars;
        QTRY_VERIFY((shownAvatars.clear(), quick_probe::collect(rootItem, QStringLiteral("speakerAvatar"), shownAvatars),
                     shownAvatars.size() == 2));
        QQuickItem* first = shownAvatars.at(0)->property("position").toInt() == 1 ? shownAvatars.at(0) : shownAvatars.at(1);
        QQuickItem* second = first == shownAvatars.at(0) ? shownAvatars.at(1) : shownAvatars.at(0);
        QTRY_VERIFY(first->mapToScene(QPointF(0, 0)).x() > second->mapToScene(QPointF(0, 0)).x());
        for (QQuickItem* avatar : {first, second}) {
            QList<QQuickItem*> numbers;
            quick_probe::collect(avatar, QStringLiteral("speakerPosition"), numbers);
            QVERIFY(numbers.first()->mapToItem(avatar, QPointF(0, 0)).x() > avatar->width() / 2);
        }
        QList<QQuickItem*> badges;
        quick_probe::collect(second, QStringLiteral("speakerMutedBadge"), badges);
        QVERIFY(badges.first()->isVisible());
        QVERIFY(badges.first()->mapToItem(second, QPointF(0, 0)).x() > second->width() / 2);
        QTest::qWait(200);
        const QImage image = window.grabWindow();
        QVERIFY(image.save(quick_probe::screensDir() + QStringLiteral("/media_area_strip_mirrored.png")));
    }

    // The own microphone paused by a supervisor and resumed: the media client is told, and the
    // talk button and the own row follow the producer, not the speaker list.
    void ownMicrophonePausedBySupervisor_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("talk");
        QTest::addColumn<QString>("stop");
        QTest::newRow("en") << "en" << "talk" << "stop";
        QTest::newRow("ar") << "ar" << "تحدث" << "توقف";
    }
    void ownMicrophonePausedBySupervisor()
    {
        QFETCH(QString, locale);
        QFETCH(QString, talk);
        QFETCH(QString, stop);
        QVERIFY(f.loc->setLocale(locale));
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        const QString me = f.room->ownId;
        const RemoteUser peer = other();
        auto& media = *f.room->media;
        QTRY_VERIFY(f.item(QStringLiteral("microphoneLabel")));
        QQuickItem* label = f.item(QStringLiteral("microphoneLabel"));
        QTRY_VERIFY(f.item(QStringLiteral("userRow_") + me));
        QCOMPARE(label->property("text").toString(), talk);

        // Granted the microphone: the media client produces it.
        setMic({me, peer.id}, {});
        media.setActiveMicProducer(true);
        QTRY_COMPARE(label->property("text").toString(), stop);
        QTRY_VERIFY2(ownMicMark().endsWith(QStringLiteral("miguel.png")), qPrintable(ownMicMark()));

        // A supervisor mutes the own user (and not the peer): the producer is paused.
        media.clearCalls();
        setMic({me, peer.id}, {me});
        QTRY_COMPARE(media.count(QStringLiteral("muteMic")), 1);
        QVERIFY(media.isMicPaused());
        QTRY_COMPARE(label->property("text").toString(), talk);
        // Not heard, so not live: the row falls back to its later marks (none for a speaker
        // with the right).
        QTRY_VERIFY2(ownMicMark().isEmpty(), qPrintable(ownMicMark()));
        f.grab(QStringLiteral("media_area_%1_own_mic_paused").arg(locale));

        // The mute is lifted: the producer resumes.
        setMic({me, peer.id}, {});
        QTRY_COMPARE(media.count(QStringLiteral("unmuteMic")), 1);
        QCOMPARE(media.count(QStringLiteral("muteMic")), 1);
        QVERIFY(!media.isMicPaused());
        QTRY_COMPARE(label->property("text").toString(), stop);
        QTRY_VERIFY2(ownMicMark().endsWith(QStringLiteral("miguel.png")), qPrintable(ownMicMark()));

        // The producer closing by itself (the media connection failed) takes the own-speaker
        // mute away at once, though the speaker list did not change.
        QQuickItem* muteSpeaker = f.item(QStringLiteral("controlMuteSpeaker"));
        QTRY_VERIFY(muteSpeaker->isVisible());
        media.setActiveMicProducer(false);
        QTRY_VERIFY(!muteSpeaker->isVisible());
        QTRY_COMPARE(label->property("text").toString(), talk);
        QTRY_VERIFY2(!ownMicMark().endsWith(QStringLiteral("miguel.png")), qPrintable(ownMicMark()));
        media.setActiveMicProducer(true);
        QTRY_VERIFY(muteSpeaker->isVisible());
        QTRY_COMPARE(label->property("text").toString(), stop);

        // Pressing "stop" gives the microphone back on the room socket and closes it locally.
        QQuickItem* area = f.item(QStringLiteral("microphoneArea"));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, area->mapToScene(area->boundingRect().center()).toPoint());
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("request-mic")), 1);
        QCOMPARE(f.room->received(QStringLiteral("request-mic")).first()[QStringLiteral("args")][0][QStringLiteral("userId")].toString(), me);
        QTRY_VERIFY(media.count(QStringLiteral("disableMic")) >= 1);
        QTRY_VERIFY(!bloc().speakerQueue.contains(me));
        QTRY_COMPARE(label->property("text").toString(), talk);
    }

    // The queue grants the microphone at once but it does not start: the user is told why, in his
    // language, and the turn goes back to the room.
    void microphoneThatCannotStartIsExplained_data()
    {
        using Failure = RoomClientRepository::MicStartFailure;
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("en: device busy") << "en" << Failure::DeviceBusy
                                         << "The microphone could not start: it is in use or could not be opened. Your turn was given back.";
        QTest::newRow("ar: no microphone") << "ar" << Failure::NoInputDevice
                                           << "تعذر تشغيل الميكروفون: لم يتم العثور على ميكروفون. تمت إعادة دورك.";
        QTest::newRow("en: server unreachable")
            << "en" << Failure::ServerUnreachable
            << "The microphone could not start: the voice server cannot be reached. Your turn was given back.";
    }
    void microphoneThatCannotStartIsExplained()
    {
        using Failure = RoomClientRepository::MicStartFailure;
        QFETCH(QString, locale);
        QFETCH(Failure, failure);
        QFETCH(QString, message);
        QVERIFY(f.loc->setLocale(locale));
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        const QString me = f.room->ownId;
        auto& media = *f.room->media;
        media.setMicStart(RecordingRoomClientRepository::MicStart::NeverStarts);
        media.setMicStartFailure(failure);
        f.backend->control("POST", QStringLiteral("/__test/room/messages/config"), QJsonObject{{"capacity", 2}});
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);

        QQuickItem* area = nullptr;
        QTRY_VERIFY((area = f.item(QStringLiteral("microphoneArea"))) && area->isVisible());
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, area->mapToScene(area->boundingRect().center()).toPoint());
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("request-mic")), 1);
        QTRY_VERIFY(media.count(QStringLiteral("ensureSpeakerMediaState")) >= 1);

        QTRY_COMPARE_WITH_TIMEOUT(f.room->receivedCount(QStringLiteral("release-mic")), 1, 15000);
        QTRY_COMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().at(0).toString(), message);
        QTRY_VERIFY(!bloc().speakerQueue.contains(me));
        QCOMPARE(f.item(QStringLiteral("microphoneLabel"))->property("text").toString(),
                 locale == QLatin1String("ar") ? QStringLiteral("تحدث") : QStringLiteral("talk"));
    }
};

QTEST_MAIN(TstRoomMediaArea)
#include "tst_room_media_area.moc"
