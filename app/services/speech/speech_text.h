#pragma once
// Pure text rules of reading aloud: how a text is cut into pieces for the cloud voice, and the
// file name a synthesised piece is kept under.

#include <QString>
#include <QStringList>

namespace speech_text {

// Cuts at "。！？；!?;" and the line feed once the piece so far holds at least 8 UTF-16 units
// (the mark included); a tail shorter than 8 units joins the last piece. Pieces are trimmed and
// never empty; a blank text gives none.
QStringList splitForSpeech(const QString &text);

// Bob Jenkins' one-at-a-time hash over the UTF-16 units, low 30 bits, never 0.
quint32 oneAtATimeHash(const QString &key);

// The cache key of a piece in a voice: voice id + "::" + text.
QString cacheKey(const QString &voiceId, const QString &text);

// "tts_" + the decimal hash of the key + ".mp3".
QString fileNameFor(const QString &key);

}  // namespace speech_text
