/*
 * Picks the single banner row for a given state. The tests run from top to bottom and the first
 * match returns, so their order is the priority: moving one changes which message wins when
 * several flags are set. bannerLook takes the row from tableRow, which hands a game against the AI
 * on to againstAiRow, and then adds the idle flag. bannerFreeForNotice tests the state itself
 * instead of asking for a row, so a change in the order of rows has to be carried over to it by
 * hand.
 */
#include "controller/status_banner_model.h"

#include "engine/engine_types.h"

namespace {

// A game against the AI: the engine's state first, then the AI's turn, a notice, and the game's
// terms with the captures.
BannerLook againstAiRow(const BannerState &s)
{
    if (s.engineRestarting)
        return BannerLook{BannerIcon::refresh, QStringLiteral("AI 引擎意外退出，正在自动重启并恢复棋局…"),
                          BannerColour::notice};
    // The first-run text needs both flags and must be tested before the plain starting text, which
    // would otherwise match first. The first-run flag alone selects nothing.
    if (s.engineStartingNotice && s.engineFirstRunNotice)
        return BannerLook{BannerIcon::hourglass,
                          QStringLiteral("首次运行正在优化 AI 引擎，机器越老越慢，请耐心等待、不要关闭——只需这一次"),
                          BannerColour::notice};
    if (s.engineStartingNotice)
        return BannerLook{BannerIcon::hourglass,
                          QStringLiteral("正在启动 AI 引擎…（首次需加载模型，配置一般的电脑会稍慢，属正常现象）"),
                          BannerColour::notice};
    if (s.aiThinking)
        return BannerLook{BannerIcon::robot, QStringLiteral("AI 思考中…"), BannerColour::accent};
    if (s.noticeTitle)
        return BannerLook{BannerIcon::campaign, *s.noticeTitle, BannerColour::noticeAccent, true};
    QString text = (s.rankUnavailable ? kRankUnavailableText : s.rankLabel) + QStringLiteral(" · ")
                   + (s.humanBlack ? QStringLiteral("你执黑 · 先手") : QStringLiteral("你执白 · AI 先手"));
    // Both counts appear as soon as either side has captured: 0 and 3 give "黑提 0 · 白提 3", while 0
    // and 0 leave the text without them.
    if (s.capturedByBlack + s.capturedByWhite >= 1)
        text += QStringLiteral(" · 黑提 %1 · 白提 %2").arg(s.capturedByBlack).arg(s.capturedByWhite);
    return BannerLook{BannerIcon::robot, text, BannerColour::accent};
}

std::optional<BannerLook> tableRow(const BannerState &s)
{
    // Study mode hides the banner only while there is nothing to say; with an error, for example,
    // the table below is still consulted.
    if (s.studyMode && !s.reviewing && !s.errorMessage && !s.engineStartingNotice && !s.noticeTitle)
        return std::nullopt;
    const QString brownText = QStringLiteral("黑白都由你落子，慢慢摆、慢慢试");
    if (s.setupMode)
        return BannerLook{BannerIcon::touchApp, QStringLiteral("摆棋中 · 点棋盘放子 · 点同色的子擦掉它"),
                          BannerColour::info};
    // A free game's review trial: unlike the game itself, every move tried gets the AI's answer.
    if (s.reviewTrialActive && !s.vsAI && !s.errorMessage)
        return BannerLook{BannerIcon::flask, QStringLiteral("试下中：你落一子，AI 应一手"), BannerColour::notice};
    // A game begun from set-up stones stops here even against the AI, so the thinking and notice
    // rows do not appear in it. An error is let through to the next test.
    if (s.hasSetup && !s.errorMessage)
        return BannerLook{BannerIcon::school, brownText, BannerColour::notice};
    if (s.errorMessage) {
        BannerLook look{BannerIcon::error, shortError(*s.errorMessage, s.engineFailure), BannerColour::alert};
        look.toolTip = fullError(*s.errorMessage);
        return look;
    }
    if (s.vsAI)
        return againstAiRow(s);
    return BannerLook{BannerIcon::people, QStringLiteral("黑白都由你落子，AI 不应手"), BannerColour::notice};
}

}  // namespace

std::optional<BannerLook> bannerLook(const BannerState &s)
{
    auto look = tableRow(s);
    // Idle is worked out from the state and not from the chosen row, and is left alone when there
    // is no banner.
    if (look)
        look->idle = !s.errorMessage && !s.engineStartingNotice && !s.aiThinking && !s.setupMode && !s.noticeTitle;
    return look;
}

bool bannerFreeForNotice(const BannerState &s)
{
    return !s.setupMode && !s.hasSetup && s.vsAI && !s.errorMessage && !s.engineStartingNotice && !s.aiThinking;
}

QStringList rankSlotTexts()
{
    QStringList texts{kRankUnavailableText};
    for (const HumanRank &rank : humanRanks())
        texts.append(rank.label);
    return texts;
}
