#pragma once
// Tone checks on decoded 16-bit mono PCM, shared by the engine's and the SFU's loopback tests.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

namespace tone_detail {
struct Goertzel {
    double power = 0;   // of the frequency, over the whole signal
    double energy = 0;  // of the whole signal
    qsizetype samples = 0;
};
inline Goertzel goertzel(const QByteArray& pcm, double hz, int rate)
{
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    Goertzel g;
    g.samples = pcm.size() / 2;
    const double coeff = 2 * std::cos(2 * M_PI * hz / rate);
    double q1 = 0, q2 = 0;
    for (qsizetype i = 0; i < g.samples; ++i) {
        const double x = s[i] / 32768.0;
        g.energy += x * x;
        const double q0 = coeff * q1 - q2 + x;
        q2 = q1;
        q1 = q0;
    }
    g.power = std::max(0.0, q1 * q1 + q2 * q2 - coeff * q1 * q2);
    return g;
}
} // namespace tone_detail

// Relative power of one frequency in 16-bit mono PCM (Goertzel), normalised by the signal's power.
inline double toneShare(const QByteArray& pcm, double hz, int rate = 48000)
{
    const tone_detail::Goertzel g = tone_detail::goertzel(pcm, hz, rate);
    return g.energy > 0 ? g.power / (g.energy * double(g.samples) / 2) : 0;
}

// Amplitude of one frequency in 16-bit mono PCM, as a fraction of full scale.
inline double toneAmplitude(const QByteArray& pcm, double hz, int rate = 48000)
{
    const tone_detail::Goertzel g = tone_detail::goertzel(pcm, hz, rate);
    return g.samples ? 2 * std::sqrt(g.power) / double(g.samples) : 0;
}

// A measure over 100 ms blocks, sorted from least to most.
template <typename Measure>
QList<double> blockMeasures(const QByteArray& pcm, Measure measure)
{
    constexpr qsizetype block = 4800 * 2;
    QList<double> values;
    for (qsizetype at = 0; at + block <= pcm.size(); at += block)
        values << measure(pcm.mid(at, block));
    std::sort(values.begin(), values.end());
    return values;
}

// toneShare over 100 ms blocks, the median: a block spoilt by a late packet on a busy machine
// does not decide, a wrong or missing tone still does.
inline double medianToneShare(const QByteArray& pcm, double hz)
{
    const QList<double> shares = blockMeasures(pcm, [hz](const QByteArray& b) { return toneShare(b, hz); });
    return shares.isEmpty() ? 0 : shares.at(shares.size() / 2);
}
