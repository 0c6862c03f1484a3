#pragma once
// The two channels the host serves the App library: their names, methods and argument keys, for
// both sides, so that a name changed on one side is changed on the other. A method answers null
// unless said otherwise; a method the host lacks answers "not implemented".

#include <QString>

namespace toolkit {

// "quorvel/sound": stone sounds, background music, speech files and the system voice.
namespace sound_channel {
inline const QString kName = QStringLiteral("quorvel/sound");

// Plays the sound file at kPath once.
inline const QString kPlayStone = QStringLiteral("playStone");
// Plays the music file at kPath in a loop, in place of the music playing.
inline const QString kStartBgm = QStringLiteral("startBgm");
inline const QString kStopBgm = QStringLiteral("stopBgm");
// Plays the speech file at kPath; answers its length in seconds (0 when it cannot be played).
inline const QString kSpeak = QStringLiteral("speak");
// Says kText with the system voice, in kVoice (a language code such as "zh-CN") at kRate (0 to 1,
// 0.5 the normal pace), both optional; answers when the utterance ends.
inline const QString kSayText = QStringLiteral("sayText");
// Ends the speech file and the utterance under way.
inline const QString kStopSpeak = QStringLiteral("stopSpeak");

inline const QString kPath = QStringLiteral("path");
inline const QString kText = QStringLiteral("text");
inline const QString kVoice = QStringLiteral("voice");
inline const QString kRate = QStringLiteral("rate");
}  // namespace sound_channel

// "quorvel/file": the host's choosers for game records.
namespace file_channel {
inline const QString kName = QStringLiteral("quorvel/file");

// Asks where to save a record, suggesting the file name kFileName (optional); answers the chosen
// path, or null when the user cancels.
inline const QString kSaveDialog = QStringLiteral("saveDialog");
// Asks for a record to open; answers its path, or null when the user cancels.
inline const QString kOpenDialog = QStringLiteral("openDialog");

inline const QString kFileName = QStringLiteral("name");
// The folder either chooser opens in (optional): the one last used for records.
inline const QString kFolder = QStringLiteral("folder");
}  // namespace file_channel

}  // namespace toolkit
