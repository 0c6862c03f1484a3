#pragma once
// Which parts of a streaming reply go to the speech queue while it still grows: the first piece
// as soon as a sentence mark closes at least 7 characters, every later piece once whole sentences
// add up to at least 80 characters. Commas never cut.

#include <QString>
#include <QStringList>

struct SpeechCut {
    QStringList pieces;        // trimmed, never empty, in reading order
    qsizetype spokenUpTo = 0;  // where the text not yet handed to speech begins
};

// Scans `text` (the whole reply so far) from `spokenUpTo` on.
SpeechCut cutSpeechPieces(const QString &text, qsizetype spokenUpTo);
