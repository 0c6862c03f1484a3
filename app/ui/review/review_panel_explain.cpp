// The coach's comment on a reviewed move: the move's engine facts, then the language model's
// reply streamed into the ReviewSession under the position it was asked for, then read aloud when
// the user has reading aloud on.
#include "ui/review/review_panel.h"

#include "coach/review_rules.h"
#include "controller/game_controller.h"
#include "services/backend/api_exceptions.h"
#include "services/device/device_service.h"
#include "services/llm/llm_service.h"
#include "services/speech/tts_service.h"
#include "services/support/rate_prompt.h"
#include "toolkit/generation.h"
#include "toolkit/tasks.h"
#include "ui/account/login_dialog.h"
#include "ui/review/review_session.h"
#include "ui/speech/voice_onboarding_dialog.h"

#include <memory>

namespace {

const QString kPlaceholder = QStringLiteral("正在推演这手棋的得失…");
const QString kLoginHint = QStringLiteral("登录后即可使用 AI 功能");

QCoro::Task<> report(QString event)
{
    co_await DeviceService::instance().reportEvent(event);
}

QCoro::Task<> afterFirstExplain()
{
    co_await RatePrompt::afterFirstReviewExplain();
}

// A finished comment is read aloud when the user wants explanations read (asked once on a fresh
// installation) and the panel is still shown. A failure here leaves the comment as it is.
QCoro::Task<> readAloud(QPointer<ReviewPanel> panel, QPointer<TtsService> tts, QString reply)
{
    const bool on = co_await confirmBeforeAutoSpeak(panel, tts);
    if (on && tts)
        toolkit::startDetached(tts->speak(reply), "朗读讲解");
}

}  // namespace

void ReviewPanel::explain()
{
    toolkit::startDetached(explainMove(), "AI 讲解这手");
}

QCoro::Task<> ReviewPanel::explainMove()
{
    if (!c_ || !session_ || !llm_)
        co_return;
    const int c = c_->reviewCursor();
    if (c <= 0 || c >= int(c_->analyses().size()) || !c_->analyses()[std::size_t(c)].point || session_->explaining)
        co_return;
    // The session and the client outlive the panel; the panel itself may go meanwhile.
    QPointer<ReviewPanel> self(this);
    QPointer<ReviewSession> session = session_;
    LlmService *llm = llm_;
    QPointer<TtsService> tts = tts_;
    auto facts = moveFacts;
    // A reset of the session (another review, another user) makes whatever this brings stale.
    const toolkit::Generation::Token review = session->generation.take();
    const auto current = [&session, &review] { return session && !review.stale(); };
    session->mutate([&] { session->explaining = true; });
    toolkit::startDetached(report(QStringLiteral("ai_explain")), "上报讲解");

    const MoveAnalysis a = c_->analyses()[std::size_t(c)];
    const std::optional<Stone> focus = c_->focusColor();
    llm_texts::CommentMoveArgs args;
    if (focus)
        args.isMine = a.color == focus;
    args.coord = QString::fromStdString(coordLabel(*a.point, c_->size()));
    args.isBlack = a.color == Stone::black;
    args.moveNumber = c;
    args.blackLead = a.blackLead;
    args.blackWinratePct = 100 * a.blackWinrate;
    args.moverWinrateChange = review_rules::deltaPct(c_->analyses(), c);

    bool loginRequired = false;
    QString failure;
    try {
        session->mutate([&] { session->explanations[c] = kPlaceholder; });
        if (facts)
            args.facts = co_await facts(c);
        if (!current())
            co_return;
        auto buffer = std::make_shared<QString>();
        // Named before the co_await: see "Temporaries in co_await expressions" in CONTRIBUTING.md.
        LlmDelta onDelta = [self, session, review, buffer, c](const QString &piece) {
            buffer->append(piece);
            // The growing text shows only while the panel is there; the final reply is kept anyway.
            if (self && session && !review.stale())
                session->mutate([&] { session->explanations[c] = *buffer; });
        };
        const QString reply = co_await llm->commentMove(std::move(args), std::move(onDelta));
        if (!current())
            co_return;
        session->mutate([&] {
            session->explanations[c] = reply;
            session->explaining = false;
        });
        toolkit::startDetached(afterFirstExplain(), "评分提示");
        if (self && tts)
            toolkit::startDetached(readAloud(self, tts, reply), "朗读讲解");
        co_return;
    } catch (const AuthRequiredException &) {
        loginRequired = true;
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    if (!current())
        co_return;
    if (loginRequired && self) {
        session->mutate([&] {
            session->explanations.erase(c);
            session->explaining = false;
        });
        toolkit::startDetached(report(QStringLiteral("login_open")), "上报登录");
        openLoginDialog(self, kLoginHint);
    } else if (!self) {
        session->mutate([&] {
            session->explanations.erase(c);
            session->explaining = false;
        });
    } else {
        session->mutate([&] {
            session->explanations[c] = QStringLiteral("讲解失败：") + failure;
            session->explaining = false;
        });
    }
}
