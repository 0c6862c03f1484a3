/*
 * Cuts a text into pieces for speech, and derives cache keys and file names from voice and text.
 * The functions keep no state, so equal input gives equal names in every run.
 */
#include "services/speech/speech_text.h"

namespace speech_text {

namespace {

constexpr qsizetype kMinPieceUnits = 8;

bool isCutMark(QChar c)
{
    switch (c.unicode()) {
    case u'。':
    case u'！':
    case u'？':
    case u'；':
    case u'!':
    case u'?':
    case u';':
    case u'\n':
        return true;
    default:
        return false;
    }
}

}  // namespace

QStringList splitForSpeech(const QString &text)
{
    QStringList pieces;
    const QString trimmed = text.trimmed();
    QString buffer;
    for (const QChar c : trimmed) {
        buffer.append(c);
        // In "好！你今天下得很好。" the first mark comes at 2 units and cuts nothing; the second, at 10,
        // ends a single piece.
        if (isCutMark(c) && buffer.size() >= kMinPieceUnits) {
            // A cut right after a blank run can leave nothing once trimmed; it is no piece.
            if (const QString piece = buffer.trimmed(); !piece.isEmpty())
                pieces.append(piece);
            buffer.clear();
        }
    }
    const QString rest = buffer.trimmed();
    if (rest.isEmpty())
        return pieces;
    // With no piece to join, a short text such as "好。" still becomes a piece of its own.
    if (rest.size() < kMinPieceUnits && !pieces.isEmpty())
        pieces.last().append(rest);
    else
        pieces.append(rest);
    return pieces;
}

quint32 oneAtATimeHash(const QString &key)
{
    // Unsigned arithmetic wraps at 32 bits, and the hash relies on that.
    quint32 h = 0;
    for (const QChar c : key) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // Keeps values up to 1073741823. An empty key leaves 0 here and so answers 1.
    h &= 0x3FFFFFFF;
    return h == 0 ? 1 : h;
}

QString cacheKey(const QString &voiceId, const QString &text)
{
    return voiceId + QStringLiteral("::") + text;
}

QString fileNameFor(const QString &key)
{
    return QStringLiteral("tts_") + QString::number(oneAtATimeHash(key)) + QStringLiteral(".mp3");
}

}  // namespace speech_text
