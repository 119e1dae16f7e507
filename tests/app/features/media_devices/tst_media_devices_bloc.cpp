// The app-wide media devices holder: the lists, the selected input and output across loads,
// reloads and device changes, with a scripted device source.

#include "features/media_devices/media_devices_bloc.h"

#include <QtCore/QPromise>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using webrtc::MediaDeviceInfo;

namespace {

// Drives a MediaDevicesBloc through its events against a scripted device source and checks which
// devices it lists and which input and output it selects. Small helpers build device records, a
// test puts them into the script, and the script hands them to the bloc as futures when the bloc
// enumerates. Results arrive through the event loop, so the tests wait for a state before they
// read it. The script is declared before the bloc in each test because the bloc's source refers
// back to it and must not outlive it.
MediaDeviceInfo dev(const QString& id, const QString& kind)
{
    return MediaDeviceInfo{id, QStringLiteral("g-") + id, kind, QStringLiteral("label ") + id};
}
MediaDeviceInfo in(const QString& id) { return dev(id, QStringLiteral("audioinput")); }
MediaDeviceInfo out(const QString& id) { return dev(id, QStringLiteral("audiooutput")); }
MediaDeviceInfo cam(const QString& id) { return dev(id, QStringLiteral("videoinput")); }
// Takes the device by value, so it can wrap any other helper: byDefault(monitor("spk.monitor"))
// gives an input that is both a monitor and the default.
MediaDeviceInfo byDefault(MediaDeviceInfo d)
{
    d.isDefault = true;
    return d;
}
// A monitor has the same kind as a microphone, "audioinput"; only the isMonitor flag tells the two
// apart.
MediaDeviceInfo monitor(const QString& id)
{
    MediaDeviceInfo d = in(id);
    d.isMonitor = true;
    return d;
}
// A device the sound server lists without a name to open it by.
MediaDeviceInfo nameless(const QString& kind) { return MediaDeviceInfo{QString(), QString(), kind, QStringLiteral("Nameless")}; }

// A device source whose answers the test sets; an answer may be held back until released.
struct ScriptedSource {
    // Read anew at each enumerate call. Changing it tells the bloc nothing by itself: a test must
    // then add a load or reload event, or call the listener.
    QList<MediaDeviceInfo> devices;
    // Checked before hold, so with both set the request fails at once and nothing is held.
    bool fail = false;
    bool hold = false;
    // Each pending promise is kept with the list as it stood when the request was made, so a later
    // change to devices does not alter a held answer. Keeping the promise here also matters
    // because a QPromise destroyed before it finishes cancels its future.
    std::vector<std::pair<std::shared_ptr<QPromise<QList<MediaDeviceInfo>>>, QList<MediaDeviceInfo>>> held;
    // The callback the bloc registered, or empty when none is set. A test calls it to play a
    // device change.
    std::function<void()> listener;

    // The lambdas capture this, so the script has to stay at the same address and outlive every
    // bloc built on the source.
    MediaDevicesBloc::DeviceSource source()
    {
        MediaDevicesBloc::DeviceSource s;
        s.enumerate = [this] {
            // QPromise can only be moved, so a shared pointer lets the same promise be answered
            // here or stored in held and answered later.
            auto promise = std::make_shared<QPromise<QList<MediaDeviceInfo>>>();
            promise->start();
            if (fail) {
                // The failure travels inside the future: enumerate itself returns normally, and
                // the exception appears only when the result is taken.
                promise->setException(std::make_exception_ptr(std::runtime_error("no devices")));
                promise->finish();
            } else if (hold) {
                held.emplace_back(promise, devices);
            } else {
                promise->addResult(devices);
                promise->finish();
            }
            return promise->future();
        };
        // An empty function passed here clears the listener, which is how a test can see that the
        // bloc has unregistered.
        s.setChangeListener = [this](std::function<void()> l) { listener = std::move(l); };
        return s;
    }
    void releaseHeld()
    {
        for (auto& [promise, list] : held) {
            promise->addResult(list);
            promise->finish();
        }
        // Without this a second release would add results to promises that are already finished.
        held.clear();
    }
};

// Reduces a selection to its id and keeps "nothing selected" (nullopt) distinct from a device
// whose id is an empty string.
std::optional<QString> idOf(const std::optional<MediaDeviceInfo>& d)
{
    return d ? std::optional<QString>(d->deviceId) : std::nullopt;
}

} // namespace

class TestMediaDevicesBloc : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first, then runs the slot of the same name once for
    // each row it added.
    void loadSplitsAndSelects_data();
    void loadSplitsAndSelects();
    void reloadKeepsOrRechoosesTheOutput();
    void loadTakesTheDesktopDefaults_data();
    void loadTakesTheDesktopDefaults();
    void reloadReplacesAnUnpluggedInput();
    void deviceChangeFollowsTheDefaults();
    void failedLoadKeepsTheState();
    void selectionDuringALoadIsKept();
    void closingRemovesTheListener();
};

void TestMediaDevicesBloc::loadSplitsAndSelects_data()
{
    QTest::addColumn<QList<MediaDeviceInfo>>("devices");
    QTest::addColumn<QString>("input");  // empty: none
    QTest::addColumn<QString>("output"); // empty: none
    // No device here is a default and no output has a preferred id, so position decides: the first
    // input, m1, and the last output, o2.
    QTest::newRow("desktop: last output")
        << QList<MediaDeviceInfo>{in("m1"), out("o1"), cam("c1"), in("m2"), out("o2")} << "m1" << "o2";
    // wired-headset is neither first nor last in the list, so only its id can explain the choice:
    // it beats both speaker, listed before it, and o3, listed last.
    QTest::newRow("preferred ids in order")
        << QList<MediaDeviceInfo>{out("speaker"), out("wired-headset"), out("o3")} << "" << "wired-headset";
    QTest::newRow("bluetooth first")
        << QList<MediaDeviceInfo>{out("speaker"), out("bluetooth"), in("m")} << "m" << "bluetooth";
    QTest::newRow("no output") << QList<MediaDeviceInfo>{in("m1"), cam("c")} << "m1" << "";
    QTest::newRow("nothing") << QList<MediaDeviceInfo>{} << "" << "";
}

void TestMediaDevicesBloc::loadSplitsAndSelects()
{
    QFETCH(QList<MediaDeviceInfo>, devices);
    QFETCH(QString, input);
    QFETCH(QString, output);
    ScriptedSource script;
    script.devices = devices;
    // A device of an unknown kind must appear in none of the three lists, yet still be counted
    // among the known devices. In the first row 5 devices split into 2 inputs, 2 outputs and 1
    // camera, while knownDevices() holds 6.
    script.devices << dev("x", "other");
    MediaDevicesBloc bloc(script.source());
    QSignalSpy states(&bloc, &MediaDevicesBloc::stateChanged);
    bloc.add(MediaDeviceLoadDevices{});
    if (!devices.isEmpty())
        QTRY_COMPARE(states.count(), 1);
    else
        QTest::qWait(50); // an empty machine gives the initial state again, which goes nowhere
    const MediaDevicesState& s = bloc.state();
    QCOMPARE(s.audioInputs.size() + s.audioOutputs.size() + s.videoInputs.size(), devices.size());
    // The data rows write "no selection" as an empty string, which is turned into nullopt here
    // before the comparison.
    QCOMPARE(idOf(s.selectedAudioInput), input.isEmpty() ? std::nullopt : std::optional<QString>(input));
    QCOMPARE(idOf(s.selectedAudioOutput), output.isEmpty() ? std::nullopt : std::optional<QString>(output));
    QCOMPARE(bloc.knownDevices().size(), devices.size() + 1);
}

void TestMediaDevicesBloc::reloadKeepsOrRechoosesTheOutput()
{
    ScriptedSource script;
    script.devices = {in("m1"), out("o1"), out("o2")};
    MediaDevicesBloc bloc(script.source());
    bloc.add(MediaDeviceLoadDevices{});
    // With neither a default nor a preferred id, the last output, o2, is taken. The pick of o1
    // below therefore differs from what the rule would choose, and a reload that chose afresh
    // would show.
    QTRY_COMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("o2"));

    // The user picks o1; a reload with the same outputs keeps that choice.
    bloc.add(MediaDeviceSelectAudioOutput{out("o1")});
    QTRY_COMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("o1"));
    bloc.add(MediaDeviceReLoading{});
    // Nothing is expected to change, so there is no condition to wait for; a fixed wait gives the
    // reload time to finish.
    QTest::qWait(20);
    QCOMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("o1"));

    // A new output: chosen anew, and the list follows.
    script.devices << out("o3");
    bloc.add(MediaDeviceReLoading{});
    // The set of outputs has changed, so the earlier pick of o1 gives way and the last output, now
    // o3, is selected.
    QTRY_COMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("o3"));
    // This check does not wait, so the new list and the new selection have to arrive in the same
    // state.
    QCOMPARE(bloc.state().audioOutputs.size(), 3);
}

void TestMediaDevicesBloc::loadTakesTheDesktopDefaults_data()
{
    QTest::addColumn<QList<MediaDeviceInfo>>("devices");
    QTest::addColumn<QString>("input");  // empty: none
    QTest::addColumn<QString>("output"); // empty: none
    // The counts are given separately because monitors and devices without an id are dropped, so
    // they can be smaller than the number of devices supplied.
    QTest::addColumn<int>("inputs");     // microphones listed
    QTest::addColumn<int>("outputs");
    // The default flag beats position on both sides: mic wins over usb, which comes earlier, and
    // spk wins over hdmi, which is last. Of the three audio inputs given, two remain once the
    // monitor is dropped.
    QTest::newRow("monitor listed first, default microphone and output")
        << QList<MediaDeviceInfo>{monitor("spk.monitor"), in("usb"), byDefault(in("mic")), byDefault(out("spk")), out("hdmi")}
        << "mic" << "spk" << 2 << 2;
    QTest::newRow("monitor first, no default: the first microphone")
        << QList<MediaDeviceInfo>{monitor("spk.monitor"), in("mic"), out("spk")} << "mic" << "spk" << 1 << 1;
    // The monitor flag outweighs the default flag. With no other input there is no selected
    // microphone at all, rather than a fallback to the monitor.
    QTest::newRow("a monitor as the sound server's default source is no microphone")
        << QList<MediaDeviceInfo>{byDefault(monitor("spk.monitor")), byDefault(out("spk"))} << "" << "spk" << 0 << 1;
    QTest::newRow("devices without a name are skipped")
        << QList<MediaDeviceInfo>{nameless("audioinput"), in("mic"), out("spk"), nameless("audiooutput"), nameless("videoinput")}
        << "mic" << "spk" << 1 << 1;
    // A default without an id is dropped together with its flag, so the usual rule applies to the
    // rest: the first input, mic, and the last output, o2.
    QTest::newRow("a nameless default is not taken")
        << QList<MediaDeviceInfo>{byDefault(nameless("audioinput")), in("mic"), byDefault(nameless("audiooutput")), out("o1"), out("o2")}
        << "mic" << "o2" << 1 << 2;
}

void TestMediaDevicesBloc::loadTakesTheDesktopDefaults()
{
    QFETCH(QList<MediaDeviceInfo>, devices);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    ScriptedSource script;
    script.devices = devices;
    MediaDevicesBloc bloc(script.source());
    QSignalSpy states(&bloc, &MediaDevicesBloc::stateChanged);
    bloc.add(MediaDeviceLoadDevices{});
    QTRY_COMPARE(states.count(), 1);
    const MediaDevicesState& s = bloc.state();
    QCOMPARE(idOf(s.selectedAudioInput), input.isEmpty() ? std::nullopt : std::optional<QString>(input));
    QCOMPARE(idOf(s.selectedAudioOutput), output.isEmpty() ? std::nullopt : std::optional<QString>(output));
    QCOMPARE(s.audioInputs.size(), inputs);
    QCOMPARE(s.audioOutputs.size(), outputs);
    // The columns do not count cameras, so this loop is what catches a nameless videoinput that
    // slipped into the lists.
    for (const MediaDeviceInfo& d : s.audioInputs + s.audioOutputs + s.videoInputs) {
        QVERIFY(!d.deviceId.isEmpty());
        QVERIFY(!d.isMonitor);
    }
}

void TestMediaDevicesBloc::reloadReplacesAnUnpluggedInput()
{
    ScriptedSource script;
    script.devices = {in("m1"), in("m2"), out("o1")};
    MediaDevicesBloc bloc(script.source());
    bloc.add(MediaDeviceLoadDevices{});
    // m1 is selected as the first input; it is the one removed next, so keeping the old selection
    // would leave a device that is no longer listed.
    QTRY_COMPARE(idOf(bloc.state().selectedAudioInput), std::optional<QString>("m1"));
    script.devices = {in("m2"), out("o1")};
    bloc.add(MediaDeviceReLoading{});
    // Waits for the shorter list, then reads the selection from that same state.
    QTRY_COMPARE(bloc.state().audioInputs.size(), 1);
    QCOMPARE(idOf(bloc.state().selectedAudioInput), std::optional<QString>("m2"));
}

void TestMediaDevicesBloc::deviceChangeFollowsTheDefaults()
{
    ScriptedSource script;
    script.devices = {byDefault(in("m1")), in("m2"), byDefault(out("o1")), out("o2")};
    MediaDevicesBloc bloc(script.source());
    bloc.add(MediaDeviceLoadDevices{});
    QTRY_COMPARE(idOf(bloc.state().selectedAudioInput), std::optional<QString>("m1"));
    QCOMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("o1"));
    // Calling an empty std::function throws, so the registration is checked before the listener is
    // used.
    QVERIFY(script.listener);

    // The desktop's defaults change while the room is open: both choices follow.
    script.devices = {in("m1"), byDefault(in("m2")), out("o1"), byDefault(out("o2"))};
    // No event is added here: the listener alone has to make the bloc enumerate again. The devices
    // are the same as before and only the default flags have moved.
    script.listener();
    QTRY_COMPARE(idOf(bloc.state().selectedAudioInput), std::optional<QString>("m2"));
    QTRY_COMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("o2"));

    // A headset comes: the lists follow, a phone's preferred output is taken.
    script.devices = {in("m1"), byDefault(in("m2")), in("m9"), out("o1"), byDefault(out("o2")), out("speaker")};
    script.listener();
    // o2 still carries the default flag, so this shows that a preferred id such as speaker comes
    // before the desktop's default.
    QTRY_COMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("speaker"));
    QCOMPARE(bloc.state().audioInputs.size(), 3);
    QCOMPARE(bloc.state().audioOutputs.size(), 3);

    // Everything unplugged but a microphone: no output is left to choose.
    script.devices = {in("m1")};
    script.listener();
    // The selected output must become empty, not stay at the unplugged speaker. The selected input
    // m2 is gone as well, so the choice falls to m1 although it has no default flag.
    QTRY_VERIFY(!bloc.state().selectedAudioOutput);
    QCOMPARE(idOf(bloc.state().selectedAudioInput), std::optional<QString>("m1"));
}

void TestMediaDevicesBloc::failedLoadKeepsTheState()
{
    ScriptedSource script;
    script.devices = {in("m1"), out("o1")};
    MediaDevicesBloc bloc(script.source());
    bloc.add(MediaDeviceLoadDevices{});
    QTRY_COMPARE(bloc.state().audioInputs.size(), 1);
    script.fail = true;
    // Created after the first load has arrived, so its count covers only the two failing requests.
    QSignalSpy states(&bloc, &MediaDevicesBloc::stateChanged);
    bloc.add(MediaDeviceReLoading{});
    // Both events enumerate, so both are tried: neither may emit a state or empty the lists when
    // the source fails.
    bloc.add(MediaDeviceLoadDevices{});
    QTest::qWait(50);
    QCOMPARE(states.count(), 0);
    QCOMPARE(bloc.state().audioInputs.size(), 1);
}

void TestMediaDevicesBloc::selectionDuringALoadIsKept()
{
    ScriptedSource script;
    script.devices = {in("m1"), out("o1"), out("o2")};
    // Has to be set before the load is added; otherwise the answer would be ready at once and
    // there would be no time in between for a selection.
    script.hold = true;
    MediaDevicesBloc bloc(script.source());
    bloc.add(MediaDeviceLoadDevices{});
    // Once one promise is held, the bloc has asked for devices and has no answer yet, so the
    // selection below falls within the load.
    QTRY_COMPARE(int(script.held.size()), 1);
    bloc.add(MediaDeviceSelectAudioOutput{out("o1")});
    // The selection must take effect while the load is still pending, so a waiting load may not
    // block other events.
    QTRY_COMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("o1"));
    script.releaseHeld();
    QTRY_COMPARE(bloc.state().audioOutputs.size(), 2);
    // Left to itself the load would choose o2, the last output; o1 shows that the user's pick
    // survives the late answer.
    QCOMPARE(idOf(bloc.state().selectedAudioOutput), std::optional<QString>("o1"));
}

void TestMediaDevicesBloc::closingRemovesTheListener()
{
    ScriptedSource script;
    {
        MediaDevicesBloc bloc(script.source());
        // The listener is set by construction alone, before any event is added.
        QVERIFY(script.listener);
        bloc.close();
        // Checked without waiting, so close() has to clear the listener before it returns.
        QVERIFY(!script.listener);
    }
    MediaDevicesBloc other(script.source());
    QVERIFY(script.listener);
}

// Supplies main() with an application object, which the waiting macros need to run the event loop.
// The moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMediaDevicesBloc)
#include "tst_media_devices_bloc.moc"
