#pragma once
// Date and time texts shown in the room: notice stamps, durations and message clock times.

#include <QtCore/QString>

// A moment (milliseconds since the epoch) in local time as "yyyy-MM-dd  h:mm" followed by the
// Arabic morning or evening mark ("ص" / "م").
QString timerFormat(qint64 millisecondsSinceEpoch);

// A duration in milliseconds as "hh:mm:ss"; hours are not wrapped (61 hours show as 61). Negative
// parts keep their sign.
QString timeFormatter(double milliseconds);

// The clock time of a message ("h:mm", 12-hour without a marker) from an ISO date and time or from
// the first "h:mm[:ss]" found in the text; other texts come back trimmed.
QString chatTimeFormat(const QString& text);
