#pragma once
// The auto-read question: on a fresh installation the first explanation asks once whether
// explanations are to be read aloud automatically.

#include <QCoro/QCoroTask>

class QWidget;
class TtsService;

// Settles the question once: silently (recording the current choice) on an installation that is
// not fresh, with the dialog on a fresh one while `context` is shown. Two calls at once open one dialog.
QCoro::Task<> maybeAskAutoSpeak(QWidget *context, TtsService *tts);

// Settles the question, then answers whether to read the explanation aloud: false once `context`
// is gone or auto-read is off.
QCoro::Task<bool> confirmBeforeAutoSpeak(QWidget *context, TtsService *tts);
