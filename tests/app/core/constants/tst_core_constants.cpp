#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/constants/system_settings.h"
#include "core/constants/user_color.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QSysInfo>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class TestCoreConstants : public QObject {
    Q_OBJECT
private slots:
    void init() { SystemSettings::setInstance(SystemSettings{}); }

    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::newRow("hex") << "#ff8000" << true << 255 << 128 << 0;
        QTest::newRow("hex upper, padded") << "  #FF8000 " << true << 255 << 128 << 0;
        QTest::newRow("hex too short is tried as numbers") << "#ff80" << false << 0 << 0 << 0;
        QTest::newRow("hex not hex") << "#gg8000" << false << 0 << 0 << 0;
        QTest::newRow("hex with prefix") << "#0x1234" << false << 0 << 0 << 0;
        QTest::newRow("hex with sign") << "#-12345" << false << 0 << 0 << 0;
        QTest::newRow("decimals clamped, extra ignored") << "300 | -5 |12|9" << true << 255 << 0 << 12;
        QTest::newRow("decimals") << "1|2|3" << true << 1 << 2 << 3;
        QTest::newRow("plus sign") << "+5|6|7" << true << 5 << 6 << 7;
        QTest::newRow("two parts") << "1|2" << false << 0 << 0 << 0;
        QTest::newRow("empty part") << "1||3" << false << 0 << 0 << 0;
        QTest::newRow("letters") << "a|b|c" << false << 0 << 0 << 0;
        QTest::newRow("fraction") << "1.5|2|3" << false << 0 << 0 << 0;
        QTest::newRow("overflowing number") << "99999999999999999999|0|0" << false << 0 << 0 << 0;
        QTest::newRow("arabic digits") << QStringLiteral("١|٢|٣") << false << 0 << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0 << 0;
        QTest::newRow("blank") << "   " << false << 0 << 0 << 0;
        QTest::newRow("absent") << QString() << false << 0 << 0 << 0;
    }
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        const auto colour = Constants::tryConvertToColor(text);
        QCOMPARE(colour.has_value(), readable);
        const QColor expected = readable ? QColor(r, g, b) : QColor(Qt::black);
        QCOMPARE(Constants::convertToColor(text), expected);
        QCOMPARE(Constants::convertToColor(text).alpha(), 255);
        if (readable)
            QCOMPARE(*colour, expected);
    }

    void groupsFrameColour()
    {
        QCOMPARE(Constants::groupsFrameColor(std::nullopt), QColor(Qt::white));
        QCOMPARE(Constants::groupsFrameColor(QJsonObject{}), QColor(Qt::white));
        QCOMPARE(Constants::groupsFrameColor(QJsonObject{{"rgb_groups_frame", "1|2|3"}}), QColor(1, 2, 3));
        QCOMPARE(Constants::groupsFrameColor(QJsonObject{{"rgb_groups_frame", "bad"}}), QColor(Qt::white));
        QCOMPARE(Constants::groupsFrameColor(QJsonObject{{"rgb_groups_frame", 12}}), QColor(Qt::white));
    }

    void restBaseFollowsSettings()
    {
        QCOMPARE(ApiUrl::restBase(), QStringLiteral("http://127.0.0.1:9600"));
        SystemSettings s;
        QVERIFY(s.setBackendHost("https://chat.example.org"));
        s.setRestPort(19600);
        SystemSettings::setInstance(s);
        QCOMPARE(ApiUrl::restBase(), QStringLiteral("https://chat.example.org:19600"));
        QCOMPARE(ApiUrl::mediaUrl("a.png"), QStringLiteral("https://chat.example.org:19600/a.png"));
    }

    void endpointsEncodeOutsideSegments()
    {
        QCOMPARE(ApiUrl::endpoint("/global/report").toString(), QStringLiteral("http://127.0.0.1:9600/global/report"));
        const QUrl url = ApiUrl::endpoint("/room_admin", {"a/../b?x#y", "word-filters"});
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QStringLiteral("http://127.0.0.1:9600/room_admin/a%2F..%2Fb%3Fx%23y/word-filters"));
        QVERIFY(url.query().isEmpty());
    }

    void mediaUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << "uploads/a.png" << "http://127.0.0.1:9600/uploads/a.png";
        QTest::newRow("two leading slashes") << "//uploads/a.png" << "http://127.0.0.1:9600/uploads/a.png";
        QTest::newRow("padded") << "  /uploads/a.png  " << "http://127.0.0.1:9600/uploads/a.png";
        QTest::newRow("with query") << "/a.png?v=2" << "http://127.0.0.1:9600/a.png?v=2";
        QTest::newRow("space in name") << "uploads/a b.png" << "http://127.0.0.1:9600/uploads/a b.png";
        QTest::newRow("arabic name") << QStringLiteral("uploads/صورة.png") << QStringLiteral("http://127.0.0.1:9600/uploads/صورة.png");
        QTest::newRow("capital scheme kept") << "HTTPS://Cdn.example/A.png" << "HTTPS://Cdn.example/A.png";
        QTest::newRow("http") << "http://x.org/a.png" << "http://x.org/a.png";
        QTest::newRow("file") << "file:///tmp/a.png" << "file:///tmp/a.png";
        QTest::newRow("data") << "data:image/png;base64,AAAA" << "data:image/png;base64,AAAA";
        QTest::newRow("blob") << "blob:http://x/1" << "blob:http://x/1";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("absent") << QString() << "";
        // A number or boolean in an address field, as the lenient readers hand it on.
        QTest::newRow("number") << "12345" << "";
        QTest::newRow("negative real") << " -1.5e3 " << "";
        QTest::newRow("fraction") << "0.25" << "";
        QTest::newRow("false") << "false" << "";
        QTest::newRow("true") << "true" << "";
        QTest::newRow("numbered file") << "12345.png" << "http://127.0.0.1:9600/12345.png";
        QTest::newRow("numbered folder") << "/12345/a.png" << "http://127.0.0.1:9600/12345/a.png";
        QTest::newRow("word file") << "false.png" << "http://127.0.0.1:9600/false.png";
    }
    void mediaUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(ApiUrl::mediaUrl(path), expected);
    }

    void remoteMediaIsChecked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        QTest::newRow("relative") << "uploads/a.png" << true;
        QTest::newRow("rooted") << "//uploads/a.png" << true;
        QTest::newRow("http") << "http://cdn.example/a.png" << true;
        QTest::newRow("HTTPS") << " HTTPS://cdn.example/a.png" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("FILE padded") << "  FILE:///etc/passwd" << false;
        QTest::newRow("data") << "data:image/svg+xml;base64,AAAA" << false;
        QTest::newRow("blob") << "blob:http://x/1" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("qrc") << "qrc:/secret.png" << false;
        QTest::newRow("ftp") << "ftp://x.org/a" << false;
        QTest::newRow("http without host") << "http://" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("number") << "12345" << false;
        QTest::newRow("boolean") << "false" << false;
        QTest::newRow("numbered file") << "uploads/12345" << true;
    }
    void remoteMediaIsChecked()
    {
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QCOMPARE(ApiUrl::isSafeRemoteMedia(path), safe);
        QCOMPARE(ApiUrl::remoteMediaUrl(path), safe ? ApiUrl::mediaUrl(path) : QString());
    }

    void toastsGoThroughNavigation()
    {
        QSignalSpy spy(&NavigationService::instance(), &NavigationService::toastRequested);
        Constants::showMyToast("saved");
        Constants::makeToast("done", true);
        Constants::makeToast("plain");
        Constants::showCustomToast("with image");
        Constants::showCustomToast("no image", false);
        QCOMPARE(spy.size(), 5);
        const QStringList expected{"#70ad1f", "#66bb6a", "#9e9e9e", "#70ad1f", "#9e9e9e"};
        const QStringList texts{"saved", "done", "plain", "with image", "no image"};
        for (int i = 0; i < spy.size(); ++i) {
            QCOMPARE(spy.at(i).at(0).toString(), texts.at(i));
            QCOMPARE(spy.at(i).at(1).toInt(), NavigationService::kToastDurationMs);
            QCOMPARE(spy.at(i).at(2).toString(), expected.at(i));
        }
    }

    void whatsappNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plus moved and collapsed") << " 00 ++20 (12) 3+4 " << "+00201234";
        QTest::newRow("international") << "+20 100-123" << "+20100123";
        QTest::newRow("local") << "0100 123" << "0100123";
        QTest::newRow("only plus") << "+" << "+";
        QTest::newRow("letters") << "call me" << "";
        QTest::newRow("arabic digits dropped") << QStringLiteral("٠١٢3") << "3";
        QTest::newRow("empty") << "" << "";
    }
    void whatsappNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        QCOMPARE(Constants::whatsappNumber(number), expected);
        QCOMPARE(Constants::whatsappUrl(number).toString(), QStringLiteral("https://wa.me/") + expected);
    }

    void deviceKeyIsAppSpecificHash()
    {
        const auto key = Constants::deviceKeyFor("3d1219c7c4c5404aaa1f6d2a48adfda4");
        QVERIFY(key.has_value());
        QCOMPARE(key->size(), 64);
        QVERIFY(QByteArray::fromHex(key->toLatin1()).toHex() == key->toLatin1());
        QVERIFY(!key->contains("3d1219c7"));
        // Not the plain hash of the machine id, which any program could compute.
        QVERIFY(*key != QString::fromLatin1(
                    QCryptographicHash::hash("3d1219c7c4c5404aaa1f6d2a48adfda4", QCryptographicHash::Sha256).toHex()));
        QCOMPARE(Constants::deviceKeyFor("3d1219c7c4c5404aaa1f6d2a48adfda4"), key);
        QVERIFY(Constants::deviceKeyFor("3d1219c7c4c5404aaa1f6d2a48adfda5") != key);

        QStringList lines;
        const ConsoleSink old = setConsoleSink([&lines](const QString& l) { lines << l; });
        QVERIFY(!Constants::deviceKeyFor(QByteArray()).has_value());
        setConsoleSink(old);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith("Error getting hardware ID: "));

        QFuture<std::optional<QString>> future = Constants::getDeviceKey();
        future.waitForFinished();
        QCOMPARE(future.result(), QSysInfo::machineUniqueId().isEmpty()
                     ? std::nullopt : Constants::deviceKeyFor(QSysInfo::machineUniqueId()));
    }

    void flagTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("YES padded") << "  YES " << true;
        QTest::newRow("Enabled") << "Enabled" << true;
        QTest::newRow("on is not a flag") << "on" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("truee") << "truee" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absent") << QString() << false;
    }
    void flagTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QCOMPARE(Constants::appInfoFlagEnabled(text), enabled);
    }

    void roleColours_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<uint>("argb");
        QTest::newRow("none") << qint64(0) << 0xFF000000u;
        QTest::newRow("master 1") << qint64(1) << 0xFFF44336u;
        QTest::newRow("master 5") << qint64(5) << 0xFFCF48C9u;
        QTest::newRow("super admin") << qint64(10) << 0xFF4CAF50u;
        QTest::newRow("admin") << qint64(15) << 0xFF448AFFu;
        QTest::newRow("member") << qint64(20) << 0xFF7C4DFFu;
        QTest::newRow("main master") << qint64(100) << 0xFFF44336u;
        QTest::newRow("chat manager") << qint64(200) << 0xFFFFD740u;
        QTest::newRow("root") << qint64(300) << 0xFFFF9800u;
        QTest::newRow("unknown") << qint64(7) << 0xFF000000u;
        QTest::newRow("negative") << qint64(-1) << 0xFF000000u;
    }
    void roleColours()
    {
        QFETCH(qint64, code);
        QFETCH(uint, argb);
        QCOMPARE(getUserColor(code).rgba(), QRgb(argb));
    }

    void roleNameColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("argb"); // 0: no colour
        QTest::newRow("Member") << "Member" << 0xFF7C4DFFu;
        QTest::newRow("Master") << "Master" << 0xFFF44336u;
        QTest::newRow("Super Admin") << "Super Admin" << 0xFF4CAF50u;
        QTest::newRow("Admin") << "Admin" << 0xFF448AFFu;
        QTest::newRow("lower case") << "admin" << 0u;
        QTest::newRow("empty") << "" << 0u;
    }
    void roleNameColours()
    {
        QFETCH(QString, name);
        QFETCH(uint, argb);
        const auto colour = getUserColor(name);
        QCOMPARE(colour.has_value(), argb != 0);
        if (colour)
            QCOMPARE(colour->rgba(), QRgb(argb));
    }

    void durationAndEntryIcons()
    {
        QCOMPARE(Constants::timeFormatter(3723000), QStringLiteral("01:02:03"));
        QVERIFY(Constants::enterIcons().isEmpty());
        Constants::enterIcons().append(QJsonObject{{"_id", "1"}, {"key", "star"}, {"path", "icons/star.png"}});
        QCOMPARE(Constants::enterIcons().size(), 1);
        Constants::enterIcons().clear();
    }
};

QTEST_GUILESS_MAIN(TestCoreConstants)
#include "tst_core_constants.moc"
