// Reading the coach's answers aloud from the chat: replaying a bubble, reading an explanation
// when reading aloud is on, stopping, and the pulsing icon of the text being read.

#include "services/speech/tts_service.h"
#include "toolkit/tasks.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"
#include "ui/speech/voice_onboarding_dialog.h"

#include <QVariantAnimation>

QCoro::Task<bool> ChatPanel::confirmAutoSpeak()
{
    // Asks once on a fresh installation whether explanations are read aloud; then the preference decides.
    if (!tts_)
        co_return false;
    co_return co_await confirmBeforeAutoSpeak(this, tts_);
}

QCoro::Task<> ChatPanel::speak(QString text)
{
    QPointer<ChatPanel> self(this);
    QPointer<ChatSession> session = session_;
    QPointer<TtsService> tts = tts_;
    if (!session || !tts)
        co_return;
    const int token = session->claimSpeaking();
    session->mutate([&] {
        session->aiSpeaking = true;
        session->speakingText = text;
    });
    pulseRun(true);
    try {
        co_await tts->speak(text);
    } catch (...) {}
    // Only the latest reading owns the display: an older one that ends late changes nothing.
    if (!session || !session->ownsSpeaking(token))
        co_return;
    session->mutate([&] {
        if (session->speakingText == text)
            session->speakingText.reset();
        session->aiSpeaking = false;
    });
    if (self)
        self->pulseRun(false);
}

QCoro::Task<> ChatPanel::speakAuto(QString text)
{
    QPointer<ChatPanel> self(this);
    const bool on = co_await confirmAutoSpeak();
    if (on && self)
        toolkit::startDetached(self->speak(text), "朗读");
}

void ChatPanel::stopSpeaking()
{
    if (tts_)
        toolkit::startDetached(tts_->stop(), "停止朗读");
    pulseRun(false);
    if (!session_)
        return;
    session_->claimSpeaking();
    session_->mutate([this] {
        session_->speakingText.reset();
        session_->aiSpeaking = false;
    });
}

void ChatPanel::onSpeakingChanged()
{
    if (!tts_ || !session_ || tts_->speaking().value() || !session_->speakingText)
        return;
    pulseRun(false);
    session_->claimSpeaking();
    session_->mutate([this] {
        session_->speakingText.reset();
        session_->aiSpeaking = false;
    });
}

void ChatPanel::pulseRun(bool on)
{
    if (on) {
        if (pulse_->state() != QAbstractAnimation::Running)
            pulse_->start();
    } else {
        pulse_->stop();
    }
}
