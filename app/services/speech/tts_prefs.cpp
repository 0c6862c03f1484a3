/*
 * Translates between three small preference files and a TtsPrefs value. Reading goes through
 * readPref(), which turns a failure into none, and then ttsPrefsFrom(), which applies the rules
 * without touching the disk. Writing and removing let their exceptions through to the caller.
 */
#include "services/speech/tts_prefs.h"

#include "services/config/app_paths.h"
#include "services/config/private_file.h"

#include <QFile>

QString toString(VoiceSource source)
{
    return source == VoiceSource::local ? QStringLiteral("local") : QStringLiteral("ai");
}

QString fileName(TtsPrefFile file)
{
    switch (file) {
    case TtsPrefFile::voice:
        return QStringLiteral("tts_voice");
    case TtsPrefFile::autoSpeak:
        return QStringLiteral("tts_auto");
    case TtsPrefFile::source:
        return QStringLiteral("tts_source");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

TtsPrefs ttsPrefsFrom(const std::optional<QString> &voice, const std::optional<QString> &autoSpeak,
                      const std::optional<QString> &source)
{
    TtsPrefs prefs;
    // An empty voice file counts as no choice, so speakerId stays none.
    if (voice && !voice->isEmpty())
        prefs.speakerId = *voice;
    // "0" gives false; "1", an empty file or any other content gives true.
    if (autoSpeak)
        prefs.autoSpeak = *autoSpeak != QStringLiteral("0");
    // An existing file with unknown or empty content means ai, whereas a missing one leaves the
    // source unset.
    if (source)
        prefs.source = *source == QStringLiteral("local") ? VoiceSource::local : VoiceSource::ai;
    return prefs;
}

namespace {

// The trimmed content, or none when the file is missing or cannot be read.
QCoro::Task<std::optional<QString>> readPref(TtsPrefFile which)
{
    try {
        const QString path = co_await AppPaths::file(fileName(which));
        co_return private_file::readTrimmed(path);
    } catch (...) {
        // Caught per file, so one that cannot be read does not keep the others from being read.
        co_return std::nullopt;
    }
}

}  // namespace

QCoro::Task<TtsPrefs> readTtsPrefs()
{
    const auto voice = co_await readPref(TtsPrefFile::voice);
    const auto autoSpeak = co_await readPref(TtsPrefFile::autoSpeak);
    const auto source = co_await readPref(TtsPrefFile::source);
    co_return ttsPrefsFrom(voice, autoSpeak, source);
}

// The content is taken by value because it is used only after the path lookup has been awaited.
QCoro::Task<> writeTtsPref(TtsPrefFile file, QString content)
{
    private_file::write(co_await AppPaths::file(fileName(file)), content.toUtf8());
}

QCoro::Task<> removeTtsPref(TtsPrefFile file)
{
    private_file::remove(co_await AppPaths::file(fileName(file)));
}
