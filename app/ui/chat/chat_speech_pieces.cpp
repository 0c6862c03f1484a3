/*
 * Walks the reply one character at a time and cuts only behind a sentence mark; the returned
 * offset goes back in with the longer text on the next call.
 */
#include "ui/chat/chat_speech_pieces.h"

namespace {

bool isSentenceMark(QChar c)
{
    static const QString marks = QStringLiteral("。！？；!?;\n");
    return marks.contains(c);
}

constexpr qsizetype firstPieceMin = 7;
constexpr qsizetype laterPieceMin = 80;

}  // namespace

SpeechCut cutSpeechPieces(const QString &text, qsizetype spokenUpTo)
{
    SpeechCut cut;
    qsizetype start = spokenUpTo;
    for (qsizetype i = spokenUpTo; i < text.size(); ++i) {
        if (!isSentenceMark(text[i]))
            continue;
        const qsizetype len = i + 1 - start;
        const bool first = spokenUpTo == 0 && start == 0;
        // A short sentence leaves start alone, so it joins the next one.
        if (len < firstPieceMin || (!first && len < laterPieceMin))
            continue;
        const QString piece = text.mid(start, len).trimmed();
        if (!piece.isEmpty())
            cut.pieces << piece;
        // Returning at once makes the offset non-zero, which puts later calls under the higher
        // minimum.
        if (first) {
            cut.spokenUpTo = i + 1;
            return cut;
        }
        start = i + 1;
    }
    cut.spokenUpTo = start;
    return cut;
}
