#pragma once
// The shell's dialog host in small, for view tests of the room dialogs: opens the registered view
// of each dialog the navigation service asks for over an offscreen window, finds items by name,
// clicks them and grabs the window to PNG under the build folder's screens/.

#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

inline QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The shell's dialog host in small: opens the registered view of each requested dialog over a
// window, with the request's arguments as properties.
class DialogHostFixture : public QObject {
public:
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* host = nullptr;
    QList<QPointer<QObject>> opened; // the popups, in opening order
    QStringList names;

    DialogHostFixture()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.setColor(QColor("#DDE3EA"));
        window.resize(900, 640);
        host = new QQuickItem(window.contentItem());
        host->setSize(QSizeF(900, 640));
        QObject::connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                         [this](const QString& name, const QVariantMap& args) { open(name, args); });
        QObject::connect(&NavigationService::instance(), &NavigationService::dialogsClosed, this, [this] {
            for (const auto& popup : std::as_const(opened)) {
                if (popup)
                    QMetaObject::invokeMethod(popup, "close");
            }
        });
        window.show();
        window.requestActivate();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the dialog window did not become active");
    }

    void resize(int width, int height)
    {
        window.resize(width, height);
        host->setSize(QSizeF(width, height));
    }

    void open(const QString& name, const QVariantMap& args)
    {
        const QUrl view = DialogRegistry::instance().viewFor(name);
        if (view.isEmpty())
            return; // a dialog of a subsystem that has no view here
        QQmlComponent component(&engine, view);
        if (!component.isReady()) {
            qWarning() << name << component.errors();
            return;
        }
        QVariantMap properties = args;
        properties.insert(QStringLiteral("parent"), QVariant::fromValue<QQuickItem*>(host));
        QObject* popup = component.createWithInitialProperties(properties);
        if (!popup) {
            qWarning() << name << component.errors();
            return;
        }
        popup->setParent(host);
        QObject::connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
        opened.append(popup);
        names.append(name);
        QMetaObject::invokeMethod(popup, "open");
    }

    QObject* last() const { return opened.isEmpty() ? nullptr : opened.last().data(); }
    QObject* lastNamed(const QString& name) const
    {
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            if (names.at(i) == name)
                return opened.at(i).data();
        }
        return nullptr;
    }
    static bool isOpen(QObject* popup) { return popup && popup->property("opened").toBool(); }

    static QQuickItem* item(QObject* popup, const QString& name)
    {
        if (!popup)
            return nullptr;
        return findItem(qvariant_cast<QQuickItem*>(popup->property("contentItem")), name);
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        // The item's own rectangle: a text item's bounding rectangle is that of its text.
        const QPointF centre(item->width() / 2, item->height() / 2);
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(centre).toPoint());
    }

    void grab(const QString& name)
    {
        QTest::qWait(80);
        const QImage image = window.grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(screensDir()).filePath(name + QStringLiteral(".png"))));
    }

    void closeAll()
    {
        NavigationService::instance().closeDialogs();
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        opened.clear();
        names.clear();
    }
};

