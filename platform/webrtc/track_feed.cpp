#include "track_feed.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cmath>
#include <cstring>

namespace webrtc {

int TrackFeed::addSink(Sink sink)
{
    std::lock_guard lock(m_mutex);
    const int id = m_nextId++;
    m_sinks.insert(id, std::move(sink));
    return id;
}

void TrackFeed::removeSink(int id)
{
    std::lock_guard lock(m_mutex);
    m_sinks.remove(id);
}

void TrackFeed::setNotices(Notices notices)
{
    std::lock_guard lock(m_mutex);
    m_notices = std::move(notices);
}

void TrackFeed::pushRaw(GstSample* sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    if (!buffer)
        return;
    gst_buffer_ref(buffer);
    if (!enabled.load()) {
        // A disabled track still sends, as silence or black, so the far side keeps its stream.
        GstBuffer* blank = gst_buffer_copy_deep(buffer);
        GstMapInfo map;
        if (gst_buffer_map(blank, &map, GST_MAP_WRITE)) {
            if (m_kind == QLatin1String("audio")) {
                std::memset(map.data, 0, map.size);
            } else {
                const gsize luma = map.size * 2 / 3;   // I420: Y plane then quarter-size U and V
                std::memset(map.data, 16, luma);
                std::memset(map.data + luma, 128, map.size - luma);
            }
            gst_buffer_unmap(blank, &map);
        }
        gst_buffer_unref(buffer);
        buffer = blank;
    }

    QByteArray tapped;
    if (m_kind == QLatin1String("audio")) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* pcm = reinterpret_cast<const qint16*>(map.data);
            const gsize count = map.size / sizeof(qint16);
            double sum = 0;
            for (gsize i = 0; i < count; ++i)
                sum += double(pcm[i]) * pcm[i];
            m_level.store(count ? std::sqrt(sum / double(count)) / 32768.0 : 0.0);
            if (tapEnabled.load())
                tapped = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
            gst_buffer_unmap(buffer, &map);
        }
    }

    std::lock_guard lock(m_mutex);
    for (const Sink& sink : std::as_const(m_sinks))
        sink(buffer, caps);
    if (!m_sawMedia.exchange(true) && m_notices.media)
        m_notices.media();
    if (!tapped.isEmpty() && m_notices.samples)
        m_notices.samples(tapped);
    gst_buffer_unref(buffer);
}

void TrackFeed::pushPicture(GstSample* sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return;
    const int w = GST_VIDEO_FRAME_WIDTH(&frame);
    const int h = GST_VIDEO_FRAME_HEIGHT(&frame);
    QImage image(w, h, QImage::Format_RGB32);   // BGRx in memory on little endian
    if (!enabled.load()) {
        image.fill(Qt::black);
    } else {
        const auto* src = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), src + qsizetype(y) * stride, size_t(w) * 4);
    }
    gst_video_frame_unmap(&frame);

    std::lock_guard lock(m_mutex);
    m_frame = image;
    m_frames.fetch_add(1);
    if (!m_sawMedia.exchange(true) && m_notices.media)
        m_notices.media();
    // One notice in flight at a time: a slow UI thread sees the latest picture, not a backlog.
    if (m_notices.frame && !m_framePending.exchange(true))
        m_notices.frame();
}

void TrackFeed::attachAppSink(GstElement* appsink, std::shared_ptr<TrackFeed> feed, bool pictures)
{
    using Holder = std::shared_ptr<TrackFeed>;
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = pictures
        ? +[](GstAppSink* sink, gpointer data) {
              if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
                  (*static_cast<Holder*>(data))->pushPicture(sample);
                  gst_sample_unref(sample);
              }
              return GST_FLOW_OK;
          }
        : +[](GstAppSink* sink, gpointer data) {
              if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
                  (*static_cast<Holder*>(data))->pushRaw(sample);
                  gst_sample_unref(sample);
              }
              return GST_FLOW_OK;
          };
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new Holder(std::move(feed)),
                               [](gpointer data) { delete static_cast<Holder*>(data); });
}

QImage TrackFeed::lastFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

} // namespace webrtc
