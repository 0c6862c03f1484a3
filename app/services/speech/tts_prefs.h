#pragma once
// The speech preferences: three one-line files of the data folder. "tts_voice" holds the chosen
// voice id; "tts_auto" ("1" or "0") exists once the auto-read question is settled; "tts_source"
// holds "local" or "ai".

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

enum class VoiceSource { ai, local };

// "ai" or "local".
QString toString(VoiceSource source);

enum class TtsPrefFile { voice, autoSpeak, source };

// "tts_voice", "tts_auto" or "tts_source".
QString fileName(TtsPrefFile file);

// What the files say; none where a file says nothing.
struct TtsPrefs {
    std::optional<QString> speakerId;   // a non-empty "tts_voice"
    std::optional<bool> autoSpeak;      // "tts_auto" exists: false only for exactly "0"
    std::optional<VoiceSource> source;  // "tts_source" exists: local only for exactly "local"

    bool operator==(const TtsPrefs &) const = default;
};

// The rules above over the trimmed contents (none: the file is missing).
TtsPrefs ttsPrefsFrom(const std::optional<QString> &voice, const std::optional<QString> &autoSpeak,
                      const std::optional<QString> &source);

// Each file in its own step; a file that cannot be read counts as missing. Never fails.
QCoro::Task<TtsPrefs> readTtsPrefs();
// Whole-file write and removal; both throw on failure.
QCoro::Task<> writeTtsPref(TtsPrefFile file, QString content);
QCoro::Task<> removeTtsPref(TtsPrefFile file);
