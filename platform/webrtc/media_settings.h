#pragma once
// Where the engine takes its media from and plays it to. A person's run uses the system's
// microphone, camera and speakers; tests choose generated sources and silent sinks so that they
// need no devices.

#include <QtCore/QString>

namespace webrtc {

struct MediaSettings {
    enum class Sources { System, Test };
    // Capture: the playback chain of System, ending in a buffer that tests read instead of a
    // device.
    enum class Sinks { System, Fake, Capture };

    Sources sources = Sources::System;
    Sinks sinks = Sinks::System;
    double testToneHz = 440.0;           // audiotestsrc's sine frequency for test microphones
    QString testVideoPattern = QStringLiteral("smpte");

    // MORVEX_MEDIA_SOURCES=test, MORVEX_MEDIA_SINKS=fake|capture, MORVEX_MEDIA_TEST_TONE_HZ=<Hz>,
    // MORVEX_MEDIA_TEST_PATTERN=<videotestsrc pattern name>.
    static MediaSettings fromEnvironment();
};

} // namespace webrtc
