#include "core/widgets/svg_icon.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtSvg/QSvgRenderer>

SvgIcon::SvgIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {}

SvgIcon::~SvgIcon() = default;

void SvgIcon::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    m_renderer.reset();
    QString file = source.isLocalFile() ? source.toLocalFile() : QString();
    if (source.scheme() == QLatin1String("qrc"))
        file = QLatin1Char(':') + source.path();
    if (!file.isEmpty()) {
        auto renderer = std::make_unique<QSvgRenderer>(file);
        if (renderer->isValid())
            m_renderer = std::move(renderer);
    }
    emit sourceChanged();
    update();
}

void SvgIcon::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

bool SvgIcon::valid() const { return m_renderer != nullptr; }

void SvgIcon::paint(QPainter* painter)
{
    if (!m_renderer || width() <= 0 || height() <= 0)
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image((QSizeF(width(), height()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        m_renderer->render(&p, QRectF(0, 0, width(), height()));
        // Keep the drawing's coverage, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, width(), height()), m_color);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
