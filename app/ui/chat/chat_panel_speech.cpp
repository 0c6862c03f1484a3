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
    const Held held = hold();
    if (!held.session || !held.tts)
        co_return;
    const ChatSession::OwnerToken token = held.session->claimSpeaking();
    held.session->mutate([&] {
        held.session->aiSpeaking = true;
        held.session->speakingText = text;
    });
    pulseRun(true);
    try {
        co_await held.tts->speak(text);
    } catch (...) {}
    // Only the latest reading owns the display: an older one that ends late changes nothing.
    if (!held.session || !held.session->ownsSpeaking(token))
        co_return;
    held.session->mutate([&] {
        if (held.session->speakingText == text)
            held.session->speakingText.reset();
        held.session->aiSpeaking = false;
    });
    if (held.panel)
        held.panel->pulseRun(false);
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
