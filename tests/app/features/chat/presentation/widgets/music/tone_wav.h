#pragma once
// A short test tone written as a WAV file, for players that must really play something.

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QtMath>

#include <cmath>

// A mono 16-bit WAV tone of the given length.
inline bool writeTone(const QString& path, double seconds, double hz)
{
    const int rate = 8000;
    const int samples = int(seconds * rate);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = quint32(samples * 2);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int i = 0; i < samples; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * hz * i / rate));
    return f.error() == QFile::NoError;
}
