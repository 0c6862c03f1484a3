/*
 * Builds the sample block before the header, because two size fields in the 44-byte header depend
 * on its length, then writes both with one call and compares the count written with the full size.
 */
#pragma once
// Test-only: writes a short 16-bit mono PCM WAV file (a square wave) of the given length.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace testsupport {

inline bool writeWav(const QString &path, int milliseconds, int sampleRate = 8000)
{
    const int samples = sampleRate * milliseconds / 1000;
    QByteArray data(samples * 2, Qt::Uninitialized);
    // Ten samples per half wave give a period of 20 samples, which is 400 Hz at the default rate.
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>((i / 10) % 2 ? 4000 : -4000, data.data() + 2 * i);
    QByteArray header;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        header.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        header.append(b, 2);
    };
    header += "RIFF";
    // 36 is the 44 header bytes less the 8 taken by the RIFF tag and this field.
    u32(36 + data.size());
    header += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(sampleRate);
    u32(sampleRate * 2);
    u16(2);
    u16(16);
    header += "data";
    u32(data.size());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + data) == header.size() + data.size();
}

}  // namespace testsupport
