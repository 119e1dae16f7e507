#pragma once
// Finding items of a Qt Quick scene by object name, as a person sees them, and where view tests
// save their pictures. Header-only so that tests without Qt Quick need not link it.

#include <QtCore/QAbstractItemModel>
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <memory>

namespace quick_probe {

// <build>/screens, made when missing.
inline QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// Every item of that name under root, through the visual tree (delegates have no QObject parent).
inline void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& out)
{
    if (!root)
        return;
    if (root->objectName() == name)
        out << root;
    for (QQuickItem* child : root->childItems())
        collect(child, name, out);
}

// The first visible item of that name with an area, or none.
inline QQuickItem* shown(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> all;
    collect(root, name, all);
    const auto it = std::find_if(all.cbegin(), all.cend(), [](QQuickItem* i) {
        return i->isVisible() && i->width() > 0 && i->height() > 0;
    });
    return it == all.cend() ? nullptr : *it;
}

// Waits for a frame drawn after now, so positioners and layouts have placed what was just
// created: a click aimed before that lands where the item will not be. False on time-out.
inline bool nextFrame(QQuickWindow* window, int timeoutMs = 5000)
{
    if (!window)
        return false;
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(timeoutMs);
}

// Scrolls every list or page that holds item until the item stands inside it, as a person scrolls
// to a control before using it.
inline void scrollIntoView(QQuickItem* item)
{
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QPointF at = item->mapToItem(content, QPointF(0, 0));
        const qreal top = p->property("contentY").toReal();
        if (at.y() >= top && at.y() + item->height() <= top + p->height())
            continue;
        const qreal most = qMax<qreal>(0, p->property("contentHeight").toReal() - p->height());
        p->setProperty("contentY", qBound<qreal>(0, at.y() - p->height() / 3, most));
    }
}

// A click at the middle of item, as a person taps it, once the item stands still inside its window
// (a button placed on its first frames moves meanwhile). False when it never settles there.
inline bool tap(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton, int timeoutMs = 5000)
{
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return false;
    const auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    // Layouts and positioners place their items only when the next frame is prepared: the item
    // has to be in the same place on both sides of a drawn frame, not merely twice in a row.
    const auto frameDrawn = [window] {
        auto drawn = std::make_shared<std::atomic<bool>>(false);
        const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [drawn] { drawn->store(true); },
                                        Qt::DirectConnection);
        window->update();
        const bool ok = QTest::qWaitFor([&] { return drawn->load(); }, 1000);
        QObject::disconnect(c);
        return ok;
    };
    const bool settled = QTest::qWaitFor([&] {
        const QPointF before = centre();
        if (!frameDrawn())
            return false;
        const QPointF now = centre();
        return now == before && window->contentItem()->contains(now);
    }, timeoutMs);
    if (!settled)
        return false;
    QTest::mouseClick(window, button, {}, centre().toPoint());
    return true;
}

// Rows of a message model whose drawn record (role Qt::UserRole + 3) mentions the text.
inline int rowsMentioning(const QAbstractItemModel* model, const QString& text)
{
    int n = 0;
    for (int i = 0; model && i < model->rowCount(); ++i) {
        const QVariant row = model->data(model->index(i, 0), Qt::UserRole + 3);
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(row.toMap())).toJson(QJsonDocument::Compact);
        n += json.contains(text.toUtf8()) ? 1 : 0;
    }
    return n;
}

} // namespace quick_probe
