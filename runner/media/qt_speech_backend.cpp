#include "qt_speech_backend.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>

namespace runner {

double qtSpeechRate(double rate)
{
    return std::clamp((rate - 0.5) * 2.0, -1.0, 1.0);
}

QtSpeechBackend::QtSpeechBackend(QObject *parent) : QObject(parent) {}

void QtSpeechBackend::setEndedHandler(EndedHandler handler)
{
    ended_ = std::move(handler);
}

QTextToSpeech &QtSpeechBackend::engine()
{
    if (!engine_) {
        // Speech Dispatcher carries espeak-ng's Mandarin voice; without it, whatever engine is present.
        const bool speechd = QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"));
        engine_ = speechd ? new QTextToSpeech(QStringLiteral("speechd"), this) : new QTextToSpeech(this);
        defaultLocale_ = engine_->locale();
        connect(engine_, &QTextToSpeech::stateChanged, this, &QtSpeechBackend::stateChanged);
    }
    return *engine_;
}

void QtSpeechBackend::say(const QString &text, const QString &voice, std::optional<double> rate, quint64 utterance)
{
    current_ = utterance;
    started_ = false;
    // Without an audio device Speech Dispatcher takes the text and never reports a start or an
    // end, so the utterance would never finish: nothing can be heard, so it ends at once.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        endSoon(utterance);
        return;
    }
    QTextToSpeech &tts = engine();
    applyVoice(voice);
    tts.setRate(rate ? qtSpeechRate(*rate) : 0.0);
    if (text.trimmed().isEmpty() || tts.state() == QTextToSpeech::Error) {
        endSoon(utterance);  // nothing will be heard, and no state change would tell
        return;
    }
    tts.say(text);
    if (tts.state() == QTextToSpeech::Error)
        endSoon(utterance);
}

void QtSpeechBackend::stop()
{
    if (!engine_)
        return;
    engine_->stop(QTextToSpeech::BoundaryHint::Immediate);
    if (current_)
        end(*current_);
}

void QtSpeechBackend::applyVoice(const QString &voice)
{
    const QLocale wanted(voice);
    const QList<QLocale> locales = engine_->availableLocales();
    auto match = std::find_if(locales.begin(), locales.end(), [&](const QLocale &l) {
        return l.language() == wanted.language() && l.territory() == wanted.territory();
    });
    if (match == locales.end())
        match = std::find_if(locales.begin(), locales.end(),
                             [&](const QLocale &l) { return l.language() == wanted.language(); });
    engine_->setLocale(match == locales.end() ? defaultLocale_ : *match);
}

void QtSpeechBackend::stateChanged(QTextToSpeech::State state)
{
    if (!current_)
        return;
    if (state == QTextToSpeech::Speaking)
        started_ = true;
    // A Ready that comes before the utterance was heard belongs to the stop of an earlier one.
    else if (state == QTextToSpeech::Error || (state == QTextToSpeech::Ready && started_))
        end(*current_);
}

void QtSpeechBackend::endSoon(quint64 utterance)
{
    QTimer::singleShot(0, this, [this, utterance] {
        if (current_ == utterance)
            end(utterance);
    });
}

void QtSpeechBackend::end(quint64 utterance)
{
    current_.reset();
    started_ = false;
    if (ended_)
        ended_(utterance);
}

}  // namespace runner
