// The game page's reading aloud and its account watch: the speech service starts with the page,
// stops with every new game, its speaking flag drives the "停止朗读" chip, and another user
// signing in drops the previous user's speech preferences.

#include "services/account/auth_service.h"
#include "services/speech/tts_service.h"
#include "toolkit/tasks.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/chat_voice_input.h"
#include "ui/game/game_page.h"
#include "ui/review/review_session.h"

#include <QDebug>

void GamePage::wireSpeech()
{
    toolkit::startDetached(tts_->init(), "准备朗读");
    chatPanel_->setTtsService(tts_);
    attachVoiceInput(chatPanel_);
    connect(&tts_->speaking(), &toolkit::ChangeNotifier::changed, this, &GamePage::refresh);
    // Speech stops before anything else a new game resets.
    GameController::Hooks hooks = c_->hooks();
    hooks.afterNewGame = [tts = QPointer<TtsService>(tts_), then = std::move(hooks.afterNewGame)] {
        if (tts)
            toolkit::startDetached(tts->stop(), "停止朗读");
        if (then)
            then();
    };
    c_->setHooks(std::move(hooks));
    lastUserId_ = AuthService::instance().userId();
    connect(&AuthService::instance(), &toolkit::ChangeNotifier::changed, this, &GamePage::onAuthChange);
}

void GamePage::onAuthChange()
{
    handleUserSwitch();
    if (isVisible())
        refresh();
}

void GamePage::handleUserSwitch()
{
    const std::optional<qint64> user = AuthService::instance().userId();
    // Signing out keeps the board and the preferences; the last user is remembered.
    if (!user || user == lastUserId_)
        return;
    const std::optional<qint64> previous = std::exchange(lastUserId_, user);
    if (!previous) {
        if (c_->game()->moves().empty() && !c_->game()->hasSetup())
            restoreUnfinished();
        return;
    }
    qDebug().noquote()
        << QStringLiteral("换用户：%1 → %2，清掉上一个人的棋局、复盘、对话与朗读偏好").arg(*previous).arg(*user);
    toolkit::startDetached(tts_->resetUserPrefs(), "清掉朗读偏好");
    reviewSession_->reset();
    chat_->resetForUserSwitch();
    auto discard = [](QPointer<GamePage> self) -> QCoro::Task<> {
        co_await self->c_->discardForUserSwitch();
        if (self && self->isVisible())
            self->restoreUnfinished();
    };
    toolkit::startDetached(discard(QPointer<GamePage>(this)), "换用户");
}
