// The chat tools: the chip bar, the suggestion and evaluation runs with their cards, and the
// explanation of one suggested move.

#include "controller/engine_failure_text.h"
#include "controller/game_controller.h"
#include "services/llm/llm_service.h"
#include "toolkit/tasks.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/live_reply.h"

#include <QPushButton>

#include <algorithm>

namespace {

// Puts the replacement where the card of that id stands; nothing when the card is gone.
void replaceById(ChatSession *session, int id, ChatMessagePtr replacement)
{
    // Only suggestion and evaluation cards carry an id here, so other messages fail both casts and
    // are skipped. Ids start at 0 again after a session reset, which is why callers test their
    // generation before coming here: a late reply for an old card 0 would otherwise land in the
    // new game's card 0.
    for (qsizetype i = 0; i < session->messages.size(); ++i) {
        const ChatMessage *m = session->messages[i].get();
        const auto *suggest = dynamic_cast<const SuggestMessage *>(m);
        const auto *eval = dynamic_cast<const EvalMessage *>(m);
        if ((suggest && suggest->id == id) || (eval && eval->id == id)) {
            session->mutate([&] { session->messages[i] = std::move(replacement); });
            return;
        }
    }
}

QString coordText(Point p, int size)
{
    return QString::fromStdString(coordLabel(p, size));
}

// What the model is told about one suggested point of a card.
llm_texts::ExplainSuggestionArgs explainArgs(const SuggestMessage &card, const SuggestItem &item)
{
    llm_texts::ExplainSuggestionArgs args;
    args.coord = item.coord;
    // Empty facts travel as nullopt, so "no facts" and "an empty text" do not become two cases.
    args.facts = item.facts.isEmpty() ? std::nullopt : std::optional<QString>(item.facts);
    args.blackToMove = card.blackToMove;
    // Ranks count from 0 and ordinals from 1: the card's first candidate, rank 0, is told as
    // number 1.
    args.ordinal = item.rank + 1;
    // The lead is passed on as the engine gave it, while the win rate beside it was already turned
    // to the mover's side in suggestTask.
    args.blackLead = item.scoreLead;
    args.moverWinratePct = item.moverWinratePct;
    return args;
}

// Gives the sending claim back when this work still holds it.
void releaseSending(ChatSession &session, const ChatSession::OwnerToken &token)
{
    // A later send may have claimed `sending` in the meantime; clearing the flag without this test
    // would unlock the chat in the middle of that send.
    if (session.ownsSending(token))
        session.mutate([&] { session.sending = false; });
}

}  // namespace

// Shows a loading card, awaits the controller's request and tells whether a result is there. On
// true `toolBusy` is still set, and the caller must clear it when it appends its card; on false
// with a live session it is already cleared. The session and the controller must exist on entry.
QCoro::Task<bool> ChatPanel::runToolRequest(QString loadingText, QCoro::Task<> (GameController::*request)(),
                                            std::function<bool()> hasResult, QString nothingText)
{
    const Held held = hold();
    held.session->mutate([&] {
        held.session->toolBusy = true;
        held.session->messages.append(std::make_shared<ToolLoadingMessage>(loadingText, true));
    });
    scrollToBottom();

    const toolkit::Generation::Token generation = held.session->generation.take();
    // Only an error that arises in this run is shown; an older one still on the controller is not.
    const std::optional<QString> errorBefore = held.controller->errorMessage();
    // The exception itself is dropped. The outcome is read afterwards from the controller: whether
    // it has a result, a new error text, or a request that was left.
    try {
        co_await (held.controller->*request)();
    } catch (...) {}
    if (!held.session)
        co_return false;
    if (!held.controller || !held.controller->game() || generation.stale()) {
        held.session->mutate([&] { held.session->toolBusy = false; });
        co_return false;
    }
    // Removing the loading card notifies nobody. The redraw comes with the next mutate, either the
    // one below or the one in which the caller appends its result card.
    held.session->removeLoading();
    if (!hasResult()) {
        // An error counts as new only when its text differs from the earlier one: "A" before and
        // "B" after shows B, while "A" before and after falls through to `nothingText`. A
        // cancelled request outranks both.
        const bool newError = held.controller->errorMessage() && held.controller->errorMessage() != errorBefore;
        const bool left = held.controller->positionRequestLeft();
        held.session->mutate([&] {
            held.session->messages.append(std::make_shared<TextMessage>(ChatRole::assistant,
                                                                        left ? QStringLiteral("已取消。")
                                                                        : newError
                                                                            ? fullError(*held.controller->errorMessage())
                                                                            : nothingText,
                                                                        !left && !newError));
            held.session->toolBusy = false;
        });
        if (held.panel)
            held.panel->scrollToBottom();
        co_return false;
    }
    co_return true;
}

// Streams the model's text into a card already in the conversation. Each update is a fresh copy of
// the original card with the whole text so far, put where the card of that id stands, so copyWith
// has to keep the id or the next update would find nothing. The card can be gone by then; the
// update is then dropped.
template <typename Card, typename Ask>
QCoro::Task<> ChatPanel::streamIntoCard(QPointer<ChatPanel> self, QPointer<ChatSession> session,
                                        toolkit::Generation::Token generation, std::shared_ptr<Card> card, Ask ask)
{
    // The reading so far, shown at most once a frame.
    LiveReply live([=](const QString &text) {
        if (session && !generation.stale())
            replaceById(session, card->id, card->copyWith(text));
    });
    // Named before the co_await: see "Temporaries in co_await expressions" in CONTRIBUTING.md.
    const LlmDelta onDelta = [&live](const QString &piece) { live.add(piece); };
    try {
        const QString reply = co_await ask(onDelta);
        // The live display is stopped before the full reply is placed, so that partial text does
        // not follow the final one.
        live.stop();
        if (!session || generation.stale())
            co_return;
        replaceById(session, card->id, card->copyWith(reply));
        // This waits for the read-aloud question at most, not for the reading, which speakAuto
        // starts detached.
        if (self)
            co_await self->speakAuto(reply);
    } catch (...) {
        live.stop();
        // The copy is made from the original card with no text, so a half-streamed explanation
        // does not stay behind as if it were complete.
        if (session && !generation.stale())
            replaceById(session, card->id, card->copyWith(std::nullopt, true));
    }
}

bool ChatPanel::hasFreshResult(const std::optional<PositionMark> &mark) const
{
    return mark && isCurrent(*mark);
}

// Answers true when the position already has its result, in which case the caller has nothing left
// to run. A reading in progress is stopped either way, even when the answer is false and a new run
// follows.
bool ChatPanel::pointsAtFreshResult(const std::optional<PositionMark> &mark)
{
    if (session_->aiSpeaking)
        stopSpeaking();
    if (!hasFreshResult(mark))
        return false;
    if (onToolResult_)
        onToolResult_(ToolResultFocus::text);
    scrollToBottom();
    return true;
}

bool ChatPanel::isCurrent(const PositionMark &madeAt) const
{
    // Compares positions and not object identity: a result made before a move stops being current
    // once the mark of the game differs. No controller or no game means not current.
    return controller_ && controller_->game() && positionMark(*controller_->game()) == madeAt;
}

bool ChatPanel::canPlayFrom(const PositionMark &madeAt) const
{
    // isCurrent must stay first, because it also establishes that the controller and its game
    // exist for the calls after it.
    if (!isCurrent(madeAt) || controller_->isOver() || controller_->aiThinking())
        return false;
    return controller_->mode() == GameMode::freePlay || controller_->game()->toPlay() == controller_->humanColor();
}

void ChatPanel::refreshChips()
{
    if (!controller_ || !controller_->game() || controller_->studyMode()) {
        chipBar_->hide();
        return;
    }
    chipBar_->show();
    const bool humanTurn =
        controller_->mode() == GameMode::freePlay || controller_->game()->toPlay() == controller_->humanColor();
    // A result that is hidden does not block its chip. Pressing it then ends in
    // pointsAtFreshResult, which ignores visibility and leads back to the existing result without
    // another engine request.
    const bool suggestFresh = hasFreshResult(session_->lastSuggestMoveAt) && resultsVisible_;
    const bool evalFresh = hasFreshResult(session_->lastEvalMoveAt) && resultsVisible_;

    const bool suggestOn =
        !session_->toolBusy && !controller_->aiThinking() && !controller_->isOver() && humanTurn && !suggestFresh;
    suggestChip_->setEnabled(suggestOn);
    // The order of the cases matters, since several can hold at once: a fresh result is named
    // before the end of the game, and that before the turn. A running tool has no text of its own
    // and falls under "AI 思考中" when it is the player's turn.
    suggestChip_->setToolTip(suggestOn               ? QString()
                             : suggestFresh          ? QStringLiteral("这一手的推荐已在上面")
                             : controller_->isOver() ? QStringLiteral("对局已结束")
                             : humanTurn             ? QStringLiteral("AI 思考中")
                                                     : QStringLiteral("轮到 AI 走"));
    // Unlike a suggestion, an evaluation needs neither the player's turn nor an unfinished game.
    const bool evalOn = !session_->toolBusy && !controller_->aiThinking() && !evalFresh;
    evalChip_->setEnabled(evalOn);
    evalChip_->setToolTip(evalOn      ? QString()
                          : evalFresh ? QStringLiteral("这一手的形势已在上面")
                                      : QStringLiteral("AI 思考中"));
}

void ChatPanel::runSuggest()
{
    toolkit::startDetached(suggestTask(), "AI 支招");
}

void ChatPanel::runEval()
{
    toolkit::startDetached(evalTask(), "形势判断");
}

void ChatPanel::withSpeechStopped(const std::function<void()> &action)
{
    // Stopping comes first because it takes the speaking claim and clears the display; done after
    // the action, it would silence a reading the action had just started.
    if (session_ && session_->aiSpeaking)
        stopSpeaking();
    action();
}

void ChatPanel::showVariation(const SuggestMessage &card, const SuggestItem &item)
{
    if (!controller_)
        return;
    // The first stone's colour comes from the card, not from the game's present turn, which may
    // have changed since the card was made.
    controller_->startVariation(item.pv, card.blackToMove ? Stone::black : Stone::white,
                                QStringLiteral("AI 支招候选 ") + circled(item.rank) + QStringLiteral(" ") + item.coord
                                    + QStringLiteral(" 的后续变化"));
}

QCoro::Task<> ChatPanel::suggestTask()
{
    const Held held = hold();
    if (!held.session || !held.controller || !held.controller->game())
        co_return;
    // Checked here as well as in refreshChips, because the task starts detached and relies on its
    // own view of the state.
    if (held.session->toolBusy || held.controller->aiThinking() || held.controller->isOver()
        || (held.controller->mode() == GameMode::vsAI
            && held.controller->game()->toPlay() != held.controller->humanColor()))
        co_return;
    if (pointsAtFreshResult(held.session->lastSuggestMoveAt))
        co_return;
    // Arguments of an awaited call are named locals (see streamIntoCard).
    const QString loading = held.controller->isLocalProblem()
                                ? QStringLiteral("正在推演这道题…死活要算得久一些，请稍候")
                                : QStringLiteral("正在分析推荐着法…（首次稍慢）");
    // Uses the controller unchecked; runToolRequest calls it only after making sure that the
    // controller outlived the wait.
    const std::function<bool()> hasResult = [controller = held.controller] {
        return !controller->suggestions().empty();
    };
    const QString nothing = QStringLiteral("暂时没有可推荐的着法。");
    // After true, `toolBusy` is still held. Nothing between here and the mutate that appends the
    // card may return early or wait, or the chips would stay locked and the results just checked
    // could change.
    if (!co_await runToolRequest(loading, &GameController::requestSuggestions, hasResult, nothing))
        co_return;
    const toolkit::Generation::Token generation = held.session->generation.take();

    const bool blackToMove = held.controller->game()->toPlay() == Stone::black;
    const QStringList facts = held.controller->suggestionFacts();
    QList<SuggestItem> items;
    int visits = 0;
    for (const MoveSuggestion &s : held.controller->suggestions()) {
        SuggestItem item;
        item.point = s.point;
        item.rank = s.order;
        item.coord = coordText(s.point, held.controller->size());
        // The engine's rate is Black's share. At 0.35 the mover gets 35 with Black to play and 65
        // with White to play.
        item.moverWinratePct = blackToMove ? 100 * s.winrate : 100 * (1 - s.winrate);
        item.scoreLead = s.scoreLead;
        item.pv = s.pv;
        // Facts are matched by the engine's order, not by loop position. With three facts, order 3
        // or -1 gives an empty text instead of reading outside the list.
        item.facts = s.order >= 0 && s.order < int(facts.size()) ? facts[s.order] : QString();
        items.append(item);
        visits += s.visits;
    }
    // Ranks decide the order on the card; candidates of equal rank keep the order in which the
    // engine listed them.
    std::stable_sort(items.begin(), items.end(),
                     [](const SuggestItem &a, const SuggestItem &b) { return a.rank < b.rank; });

    auto card = std::make_shared<SuggestMessage>();
    // Suggestion and evaluation cards draw from the same counter, so one id cannot match both
    // kinds between two resets.
    card->id = held.session->nextToolId++;
    card->madeAt = positionMark(*held.controller->game());
    card->items = items;
    card->blackToMove = blackToMove;
    card->visits = visits;
    // Set before the mutate notifies, so that a listener testing freshness sees the mark together
    // with its card.
    held.session->lastSuggestMoveAt = card->madeAt;
    held.session->mutate([&] {
        held.session->messages.append(card);
        held.session->toolBusy = false;
    });
    if (held.panel && held.onToolResult)
        held.onToolResult(ToolResultFocus::board);
    held.session->lastSuggestSnapshot = suggestSnapshot(blackToMove, items);
    if (held.panel)
        held.panel->scrollToBottom();

    // Without a model the card stands as it is, with the engine's figures and no explanation.
    if (!held.llm)
        co_return;
    QList<llm_texts::IntroItem> introItems;
    for (const SuggestItem &item : items)
        introItems.append({item.coord, item.moverWinratePct, item.rank + 1});
    const QString introFacts = joinFacts(items);
    // The captures are references to this coroutine's locals. They hold because streamIntoCard is
    // awaited here; started detached, it would read them after this frame had gone.
    auto ask = [&](const LlmDelta &onDelta) {
        return held.llm->explainSuggestionsIntro(introFacts, blackToMove, introItems, onDelta);
    };
    co_await streamIntoCard(held.panel, held.session, generation, card, std::move(ask));
}

QCoro::Task<> ChatPanel::evalTask()
{
    const Held held = hold();
    if (!held.session || !held.controller || !held.controller->game())
        co_return;
    if (held.session->toolBusy || held.controller->aiThinking())
        co_return;
    if (pointsAtFreshResult(held.session->lastEvalMoveAt))
        co_return;
    const QString loading = QStringLiteral("正在做形势判断…（首次稍慢）");
    const std::function<bool()> hasResult = [controller = held.controller] {
        return controller->positionEval().has_value();
    };
    const QString nothing = QStringLiteral("形势判断没拿到结果。");
    if (!co_await runToolRequest(loading, &GameController::requestAnalysis, hasResult, nothing))
        co_return;
    const toolkit::Generation::Token generation = held.session->generation.take();

    // The dereference relies on runToolRequest having just answered true, with no wait since.
    const BoardEval eval = *held.controller->positionEval();
    auto card = std::make_shared<EvalMessage>();
    card->id = held.session->nextToolId++;
    card->madeAt = positionMark(*held.controller->game());
    card->blackWinrate = eval.blackWinrate;
    card->scoreLead = eval.blackLead;
    card->visits = eval.visits;
    held.session->lastEvalMoveAt = card->madeAt;
    held.session->mutate([&] {
        held.session->messages.append(card);
        held.session->toolBusy = false;
    });
    if (held.panel && held.onToolResult)
        held.onToolResult(ToolResultFocus::text);
    const std::optional<QString> facts = held.controller->evalFacts();
    held.session->lastEvalSnapshot = evalSnapshot(eval.blackWinrate, eval.blackLead, facts);
    if (held.panel)
        held.panel->scrollToBottom();

    if (!held.llm)
        co_return;
    // Always Black's percentage, whoever is to move: 0.62 becomes 62. Only suggestions are turned
    // to the mover's side.
    const double blackWinratePct = 100 * eval.blackWinrate;
    auto ask = [&](const LlmDelta &onDelta) {
        return held.llm->explainEval(facts, onDelta, eval.blackLead, blackWinratePct);
    };
    co_await streamIntoCard(held.panel, held.session, generation, card, std::move(ask));
}

QCoro::Task<> ChatPanel::explainTask(std::shared_ptr<const SuggestMessage> card, SuggestItem item)
{
    const Held held = hold();
    // An explanation takes the same `sending` flag as a typed question, so neither starts while
    // the other holds it.
    if (!held.session || !held.llm || held.session->sending || held.session->toolBusy)
        co_return;
    const ChatSession::OwnerToken token = held.session->claimSending();
    const toolkit::Generation::Token generation = held.session->generation.take();
    held.session->mutate([&] {
        held.session->sending = true;
        held.session->messages.append(std::make_shared<ToolLoadingMessage>(QStringLiteral("讲解 ") + item.coord
                                                                           + QStringLiteral(" …")));
    });
    scrollToBottom();

    QString buffer;
    ChatMessagePtr bubble;
    auto current = [&] { return held.session && !generation.stale(); };
    // Must run inside mutate, since nothing it calls notifies. For the first piece `bubble` is
    // null, so replace fails, the loading card goes and the bubble is appended; later pieces swap
    // that bubble for one with the longer text.
    auto place = [&](const QString &text) {
        const auto next = std::make_shared<TextMessage>(ChatRole::assistant, text);
        if (!held.session->replace(bubble.get(), next)) {
            held.session->removeLoading();
            held.session->messages.append(next);
        }
        bubble = next;
    };
    try {
        const llm_texts::ExplainSuggestionArgs args = explainArgs(*card, item);
        const LlmDelta onDelta = [&](const QString &piece) {
            buffer += piece;
            if (held.panel && current())
                held.session->mutate([&] { place(buffer); });
        };
        const QString reply = co_await held.llm->explainSuggestion(args, onDelta);
        // The game or user changed during the wait: the reply belongs to a conversation that is
        // gone, and only a claim still held is given back.
        if (!current()) {
            if (held.session)
                releaseSending(*held.session, token);
            co_return;
        }
        // The returned reply replaces the streamed text, and it is placed even if no piece was
        // shown or the panel has closed. `sending` is cleared before speakAuto, so the read-aloud
        // question does not keep the chat locked.
        held.session->mutate([&] {
            held.session->removeLoading();
            place(reply);
            if (held.session->ownsSending(token))
                held.session->sending = false;
        });
        if (held.panel) {
            held.panel->scrollToBottom();
            co_await held.panel->speakAuto(reply);
        }
    } catch (...) {
        showExplainFailure(held, token, current(), std::current_exception());
    }
}

void ChatPanel::showExplainFailure(const Held &held, const toolkit::Generation::Token &token, bool current,
                                   const std::exception_ptr &error)
{
    if (!held.session)
        return;
    if (!current) {
        releaseSending(*held.session, token);
        return;
    }
    // A failure the panel has handled adds no message. With the panel gone nothing can handle it,
    // so it is written into the conversation, below any text already streamed.
    const bool handled = held.panel && held.panel->handleAiError(error);
    held.session->mutate([&] {
        held.session->removeLoading();
        if (!handled)
            held.session->messages.append(std::make_shared<TextMessage>(ChatRole::assistant,
                                                                        QStringLiteral("讲解失败：")
                                                                            + errorTextOf(error),
                                                                        false));
        if (held.session->ownsSending(token))
            held.session->sending = false;
    });
}
