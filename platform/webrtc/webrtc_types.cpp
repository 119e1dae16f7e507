#include "webrtc_types.h"
#include "media_settings.h"

#include <QtCore/QJsonValue>

namespace webrtc {

namespace {

// A constraint member as a plain value or as {"exact"|"ideal"|"min"|"max": value}.
QJsonValue constraintValue(const QJsonValue& v)
{
    if (!v.isObject())
        return v;
    const QJsonObject o = v.toObject();
    for (const char* key : {"exact", "ideal", "min", "max"}) {
        if (o.contains(QLatin1String(key)))
            return o.value(QLatin1String(key));
    }
    return {};
}

void readBool(const QJsonObject& o, const char* key, bool& out)
{
    const QJsonValue v = constraintValue(o.value(QLatin1String(key)));
    if (v.isBool())
        out = v.toBool();
}

void readInt(const QJsonObject& o, const char* key, int& out)
{
    const QJsonValue v = constraintValue(o.value(QLatin1String(key)));
    if (v.isDouble() && v.toDouble() > 0)
        out = v.toInt();
}

void readText(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = constraintValue(o.value(QLatin1String(key)));
    if (v.isString())
        out = v.toString();
}

// The member's constraint object when that kind is asked for at all (true or an object).
std::optional<QJsonObject> requested(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isObject() || (v.isBool() && v.toBool()))
        return v.toObject();
    return std::nullopt;
}

} // namespace

MediaConstraints MediaConstraints::fromJson(const QJsonObject& json)
{
    MediaConstraints c;
    if (const auto o = requested(json, "audio")) {
        AudioConstraints a;
        readBool(*o, "echoCancellation", a.echoCancellation);
        readBool(*o, "noiseSuppression", a.noiseSuppression);
        readBool(*o, "autoGainControl", a.autoGainControl);
        readInt(*o, "sampleRate", a.sampleRate);
        readInt(*o, "channelCount", a.channelCount);
        readText(*o, "deviceId", a.deviceId);
        c.audio = a;
    }
    if (const auto o = requested(json, "video")) {
        VideoConstraints v;
        readInt(*o, "width", v.width);
        readInt(*o, "height", v.height);
        readInt(*o, "frameRate", v.frameRate);
        readText(*o, "deviceId", v.deviceId);
        readText(*o, "facingMode", v.facingMode);
        c.video = v;
    }
    return c;
}

QJsonObject MediaDeviceInfo::toJson() const
{
    return {{QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("groupId"), groupId},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("label"), label}};
}

MediaSettings MediaSettings::fromEnvironment()
{
    MediaSettings s;
    if (qEnvironmentVariable("MORVEX_MEDIA_SOURCES").compare(QLatin1String("test"), Qt::CaseInsensitive) == 0)
        s.sources = Sources::Test;
    const QString sinks = qEnvironmentVariable("MORVEX_MEDIA_SINKS");
    if (sinks.compare(QLatin1String("fake"), Qt::CaseInsensitive) == 0)
        s.sinks = Sinks::Fake;
    else if (sinks.compare(QLatin1String("capture"), Qt::CaseInsensitive) == 0)
        s.sinks = Sinks::Capture;
    bool ok = false;
    const double hz = qEnvironmentVariable("MORVEX_MEDIA_TEST_TONE_HZ").toDouble(&ok);
    if (ok && hz > 0 && hz < 24000)
        s.testToneHz = hz;
    const QString pattern = qEnvironmentVariable("MORVEX_MEDIA_TEST_PATTERN");
    if (!pattern.isEmpty())
        s.testVideoPattern = pattern;
    return s;
}

} // namespace webrtc
