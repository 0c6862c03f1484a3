#pragma once
// The backend's speech synthesis: one piece of text in one voice, MP3 bytes back.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

// POST "/api/quorvel/c/v2/ai/tts" with {"text", "speaker"}. Throws TtsException (HTTP and envelope
// failures, "语音合成超时，请重试", "网络错误：" + the socket's error), AuthRequiredException for a
// login required (the user stays signed in), and passes other failures unchanged. The caller loads
// the configuration first.
QCoro::Task<QByteArray> requestSynthesis(QString text, QString voiceId);
