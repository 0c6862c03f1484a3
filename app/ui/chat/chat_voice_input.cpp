/*
 * Connects a VoiceInput to the chat panel through a set of hooks and mounts its microphone button.
 * Recognised text comes in through setInput or send and lands in the question box, while the
 * recording state goes back to the panel through setVoiceState. The hooks hold the panel by a
 * guarded pointer, so one that runs after the panel is destroyed does nothing.
 */
#include "ui/chat/chat_voice_input.h"

#include "services/account/auth_service.h"
#include "services/backend/api_exceptions.h"
#include "services/speech/asr_stream_service.h"
#include "ui/chat/chat_panel.h"
#include "ui/speech/voice_input.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

using namespace std::chrono_literals;

VoiceInput *attachVoiceInput(ChatPanel *panel, AsrStreamService *asr)
{
    // The panel becomes the parent of a service made here, which ties its lifetime to the panel.
    if (!asr)
        asr = new AsrStreamService({}, {}, panel);
    QPointer<ChatPanel> owner(panel);
    const auto signedIn = [] {
        const std::optional<QString> token = AuthService::instance().token();
        return token && !token->isEmpty();
    };
    const auto setInput = [owner](const QString &text) {
        if (!owner || !owner->isVisible())
            return;
        QPlainTextEdit *box = owner->inputBox();
        // Replacing the text puts the cursor at the start, so it is moved behind the last
        // character.
        box->setPlainText(text);
        box->moveCursor(QTextCursor::End);
    };
    VoiceInput::Hooks hooks;
    // A destroyed panel counts as busy.
    hooks.busy = [owner] { return !owner || owner->isBusy(); };
    hooks.signedIn = signedIn;
    hooks.askLogin = [owner](const QString &hint) {
        if (owner)
            owner->openLogin(hint);
    };
    hooks.loginRequired = [owner] {
        if (owner)
            owner->handleAiError(std::make_exception_ptr(AuthRequiredException()));
    };
    hooks.setInput = setInput;
    hooks.send = [owner, setInput](const QString &question) {
        if (!owner || !owner->isVisible())
            return;
        // send() takes no text, so the question has to be in the box first.
        setInput(question);
        owner->send();
    };
    hooks.toast = [owner](const QString &message, AppToastKind kind) {
        if (owner && owner->isVisible())
            showAppToast(message, kind, 1600ms);
    };
    auto *input = new VoiceInput(asr, std::move(hooks), panel);
    auto *button = new MicButton(input, [owner] { return !owner || owner->isBusy(); });
    button->setToolTip(QStringLiteral("按住说话，松开发送"));
    // The repaint lets the button's look follow the busy state.
    QObject::connect(panel, &ChatPanel::busyChanged, button, qOverload<>(&QWidget::update));
    QObject::connect(input, &VoiceInput::changed, panel, [panel, input] {
        // Connecting already counts as recording for the panel.
        panel->setVoiceState(input->recording() || input->connecting(), input->recognizing());
    });
    // The panel's end ends the service with it: a recognition under way stops and the microphone is freed.
    panel->setVoiceButton(button);
    return input;
}
