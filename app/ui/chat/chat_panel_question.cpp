// The question's course in the coach chat: it goes into the conversation, its answer streams into
// one bubble (and is read aloud as it comes when the player wants), and a failure is shown or, when
// the backend wants a sign-in, the question waits for one and is asked again.
#include "ui/chat/chat_panel.h"

#include "controller/board_context.h"
#include "services/device/device_service.h"
#include "services/llm/llm_service.h"
#include "services/speech/tts_service.h"
#include "toolkit/tasks.h"
#include "ui/account/login_dialog.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/chat_speech_pieces.h"
#include "ui/chat/live_reply.h"
#include "ui/chat/question_brief.h"

#include <QDateTime>

// One question on its way: what it holds across its waits, the busy flags it owns and how far its
// answer has come. It lives in the asking coroutine's frame; its steps run while the panel may
// already be gone.
struct ChatPanel::QuestionRun {
    Held held;
    QString question;
    std::shared_ptr<TextMessage> questionBubble;
    ChatSession::OwnerToken sendToken;
    ChatSession::OwnerToken speakToken;  // while the answer is read aloud as it comes
    toolkit::Generation::Token generation;
    std::shared_ptr<SpeechQueue> queue;  // reads the answer aloud as it comes; null when not
    qsizetype spokenUpTo = 0;
    ChatMessagePtr replyBubble;
    qint64 lastScroll = 0;

    bool current() const { return held.session && !generation.stale(); }
    void postQuestion();
    void releaseFlags();
    void showAnswerSoFar(const QString &text);
    void scrollNowAndThen();
    void readAloudSoFar(const QString &text);
    QCoro::Task<bool> streamAnswer(LiveReply &live, const QList<ChatTurn> &history);
    QCoro::Task<> finishAnswer(const LiveReply &live);
    bool showFailure(const std::exception_ptr &error, LiveReply &live);
    QCoro::Task<> signInAndAskAgain();
};

namespace {

// The conversation as the model reads it: every item but the loading cards, the player's questions
// as the user's turns and everything else as the assistant's.
QList<ChatTurn> turnsOf(const QList<ChatMessagePtr> &messages)
{
    QList<ChatTurn> turns;
    for (const ChatMessagePtr &m : messages) {
        if (dynamic_cast<const ToolLoadingMessage *>(m.get()))
            continue;
        const auto *text = dynamic_cast<const TextMessage *>(m.get());
        turns.append({text && text->role == ChatRole::user ? ChatTurnRole::user : ChatTurnRole::assistant,
                      m->toTurnText()});
    }
    return turns;
}

}  // namespace

// The question goes into the conversation and out of the box, and the send claims `sending`.
void ChatPanel::QuestionRun::postQuestion()
{
    const QPointer<ChatSession> &session = held.session;
    toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("ai_chat")), "ai_chat 上报");
    questionBubble = std::make_shared<TextMessage>(ChatRole::user, question);
    sendToken = session->claimSending();
    session->mutate([&] {
        session->messages.append(questionBubble);
        session->input.clear();
        session->sending = true;
    });
    emit session->inputReplaced();
    held.panel->scrollToBottom();
}

// Clears the flags this send still owns.
void ChatPanel::QuestionRun::releaseFlags()
{
    const QPointer<ChatSession> &session = held.session;
    if (!session)
        return;
    session->mutate([&] {
        if (session->ownsSending(sendToken))
            session->sending = false;
        if (session->ownsSpeaking(speakToken)) {
            session->aiSpeaking = false;
            session->speakingText.reset();
        }
    });
}

// The answer so far, shown at most once a frame: its bubble, the flags, the scroll, speech.
void ChatPanel::QuestionRun::showAnswerSoFar(const QString &text)
{
    const QPointer<ChatSession> &session = held.session;
    if (!current())
        return;
    const auto bubble = std::make_shared<TextMessage>(ChatRole::assistant, text);
    session->mutate([&] {
        if (!session->replace(replyBubble.get(), bubble)) {
            session->messages.append(bubble);
            if (session->ownsSending(sendToken))
                session->sending = false;
            if (queue) {
                speakToken = session->claimSpeaking();
                session->aiSpeaking = true;
            }
        }
        replyBubble = bubble;
        if (queue && session->ownsSpeaking(speakToken))
            session->speakingText = text;
    });
    if (queue && held.panel && session->ownsSpeaking(speakToken))
        held.panel->pulseRun(true);
    scrollNowAndThen();
    readAloudSoFar(text);
}

// Follows the growing answer down, at most every 150 ms.
void ChatPanel::QuestionRun::scrollNowAndThen()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (held.panel && now - lastScroll > 150) {
        lastScroll = now;
        held.panel->scrollToBottom();
    }
}

// Hands the reading the sentences of the answer that are complete and not yet spoken.
void ChatPanel::QuestionRun::readAloudSoFar(const QString &text)
{
    if (!queue)
        return;
    const SpeechCut cut = cutSpeechPieces(text, spokenUpTo);
    for (const QString &p : cut.pieces)
        queue->add(p);
    spokenUpTo = cut.spokenUpTo;
}

// Asks the model with the board's context and the question's brief and streams the answer into
// `live`. False when the send ended before (the controller or the model went; the flags are
// released).
QCoro::Task<bool> ChatPanel::QuestionRun::streamAnswer(LiveReply &live, const QList<ChatTurn> &history)
{
    const QPointer<ChatSession> &session = held.session;
    if (!held.controller || !held.llm) {
        releaseFlags();
        co_return false;
    }
    const QString context = chat_context::boardContext(*held.controller);
    const std::optional<QString> tools = chat_context::toolContext(*session);
    const std::optional<QString> facts = co_await chat_context::brief(held.controller, session, question);
    if (!held.llm || !session) {
        releaseFlags();
        co_return false;
    }
    const LlmDelta pump = [this, &live](const QString &piece) {
        if (current())
            live.add(piece);
    };
    co_await held.llm->chatStream(context, facts, history, pump, tools);
    live.flush();
    co_return true;
}

// The answer has come whole: its rest is read aloud, the reply handed on, and the flags released
// once the reading has ended.
QCoro::Task<> ChatPanel::QuestionRun::finishAnswer(const LiveReply &live)
{
    const QPointer<ChatSession> &session = held.session;
    const QString &buffer = live.text();
    const QString rest = buffer.mid(spokenUpTo).trimmed();
    if (queue && !rest.isEmpty())
        queue->add(rest);
    const QString reply = buffer.trimmed();
    if (!current() || reply.isEmpty()) {
        if (queue)
            queue->done();
        releaseFlags();
        co_return;
    }
    if (held.onReply)
        held.onReply(reply);
    if (queue) {
        queue->done();
        try {
            co_await queue->finished();
        } catch (...) {}
    }
    if (session && session->ownsSpeaking(speakToken) && session->speakingText != live.text())
        speakToken = {};  // another text is shown as spoken now; leave it
    releaseFlags();
    if (held.panel)
        held.panel->pulseRun(false);
}

// A failed send: what came before the failure stays above it. A failure that wants a sign-in while
// the panel is shown takes the question back out of the conversation (answers true); any other is
// told in the conversation.
bool ChatPanel::QuestionRun::showFailure(const std::exception_ptr &error, LiveReply &live)
{
    const QPointer<ChatSession> &session = held.session;
    live.flush();
    if (queue)
        queue->done();
    if (!session)
        return false;
    if (generation.stale()) {
        releaseFlags();
        return false;
    }
    if (session->ownsSpeaking(speakToken))
        session->mutate([&] {
            session->aiSpeaking = false;
            session->speakingText.reset();
        });
    if (held.panel && held.panel->isVisible() && isLoginRequired(error)) {
        session->mutate([&] {
            const qsizetype at = session->indexOf(questionBubble.get());
            if (at >= 0)
                session->messages.removeAt(at);
            if (session->ownsSending(sendToken))
                session->sending = false;
        });
        return true;
    }
    session->mutate([&] {
        session->messages.append(std::make_shared<TextMessage>(ChatRole::assistant,
                                                               QStringLiteral("（出错了）") + errorTextOf(error),
                                                               false));
        if (session->ownsSending(sendToken))
            session->sending = false;
    });
    if (held.panel)
        held.panel->scrollToBottom();
    return false;
}

// The question goes back into the box; after a sign-in it is asked again.
QCoro::Task<> ChatPanel::QuestionRun::signInAndAskAgain()
{
    toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("login_open")), "login_open 上报");
    const QString hint = QStringLiteral("登录后即可使用 AI 功能");
    const bool signedIn = co_await showLoginDialog(held.panel, hint);
    if (!held.panel || !held.session)
        co_return;
    held.session->input = question;
    emit held.session->inputReplaced();
    if (signedIn)
        held.panel->send();
}

QCoro::Task<> ChatPanel::askQuestionAndSignalEnd()
{
    QPointer<ChatPanel> self(this);
    co_await askQuestion();
    if (self)
        emit self->sendEnded();
}

QCoro::Task<> ChatPanel::askQuestion()
{
    // Everything the send needs after a wait is held in `run`: the panel may go while it runs.
    QuestionRun run;
    run.held = hold();
    run.question = session_->input.trimmed();
    if (run.question.isEmpty() || session_->sending)
        co_return;
    run.postQuestion();
    const QList<ChatTurn> history = turnsOf(session_->messages);

    const bool autoSpeak = co_await confirmAutoSpeak();
    if (!run.held.panel || !run.held.session) {
        // The panel went while the read-aloud question was open: the send ends without a reply,
        // and its flag does not stay behind.
        run.releaseFlags();
        co_return;
    }
    run.queue = autoSpeak && run.held.tts ? run.held.tts->startQueue() : nullptr;
    run.generation = run.held.session->generation.take();
    LiveReply live([&run](const QString &text) { run.showAnswerSoFar(text); });

    bool signInWanted = false;
    try {
        if (co_await run.streamAnswer(live, history))
            co_await run.finishAnswer(live);
    } catch (...) {
        signInWanted = run.showFailure(std::current_exception(), live);
    }
    if (signInWanted)
        co_await run.signInAndAskAgain();
}
