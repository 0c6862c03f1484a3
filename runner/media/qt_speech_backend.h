#pragma once
// The system voice through Qt TextToSpeech. The engine is made on first use. Without an audio
// device nothing is spoken and every utterance ends at once; an engine that goes to its error
// state also ends the utterance then, never only when the engine is ready again.

#include "speech_backend.h"

#include <QLocale>
#include <QObject>
#include <QTextToSpeech>

namespace runner {

// Callers give the pace as 0..1 with 0.5 normal; Qt takes -1..1 with 0 normal.
double qtSpeechRate(double rate);

class QtSpeechBackend : public QObject, public SpeechBackend {
    Q_OBJECT
public:
    explicit QtSpeechBackend(QObject *parent = nullptr);

    void setEndedHandler(EndedHandler handler) override;
    void say(const QString &text, const QString &voice, std::optional<double> rate, quint64 utterance) override;
    void stop() override;

private:
    QTextToSpeech &engine();
    void applyVoice(const QString &voice);
    void stateChanged(QTextToSpeech::State state);
    void endSoon(quint64 utterance);
    void end(quint64 utterance);

    QTextToSpeech *engine_ = nullptr;
    QLocale defaultLocale_;
    EndedHandler ended_;
    std::optional<quint64> current_;
    bool started_ = false;  // the current utterance has been heard speaking
};

}  // namespace runner
