/*
 * Chooses what the status strip says for a given game state. bannerLook asks tableRow, which tests
 * its conditions from top to bottom and returns at the first that holds, passing games against the
 * AI on to againstAiRow; the order of the tests is therefore the order of priority.
 * bannerFreeForNotice answers from the same state whether a notice could have the strip, and
 * worstBannerText supplies a wide sample text for measuring.
 */
#include "ui/shell/status_banner_model.h"

#include "engine/engine_types.h"
#include "ui/kit/theme.h"

#include <QFontMetricsF>

namespace {

// A game against the AI: the engine's state first, then the AI's turn, a notice, and the game's
// terms with the captures.
BannerLook againstAiRow(const BannerState &s)
{
    if (s.engineRestarting)
        return BannerLook{Icon::refresh, QStringLiteral("AI 引擎意外退出，正在自动重启并恢复棋局…"), kBannerBrown};
    // Tested before the plain start below, which is true in this case too and would hide the
    // longer explanation.
    if (s.engineStartingNotice && s.engineFirstRunNotice)
        return BannerLook{Icon::hourglass,
                          QStringLiteral("首次运行正在优化 AI 引擎，机器越老越慢，请耐心等待、不要关闭——只需这一次"),
                          kBannerBrown};
    if (s.engineStartingNotice)
        return BannerLook{Icon::hourglass,
                          QStringLiteral("正在启动 AI 引擎…（首次需加载模型，配置一般的电脑会稍慢，属正常现象）"),
                          kBannerBrown};
    // Stands above the notice, so a notice waits while the AI is thinking.
    if (s.aiThinking)
        return BannerLook{Icon::robot, QStringLiteral("AI 思考中…"), kBannerGreen};
    if (s.noticeTitle)
        return BannerLook{Icon::campaign, *s.noticeTitle, kBannerNoticeGreen, true};
    QString text = (s.rankUnavailable ? kRankUnavailableText : s.rankLabel) + QStringLiteral(" · ")
                   + (s.humanBlack ? QStringLiteral("你执黑 · 先手") : QStringLiteral("你执白 · AI 先手"));
    // Both counts appear as soon as either side has taken a stone, so one of them may read 0.
    if (s.capturedByBlack + s.capturedByWhite >= 1)
        text += QStringLiteral(" · 黑提 %1 · 白提 %2").arg(s.capturedByBlack).arg(s.capturedByWhite);
    return BannerLook{Icon::robot, text, kBannerGreen};
}

// No value means there is no look to show: study mode has none unless a review, an error, an
// engine start or a notice calls for it.
std::optional<BannerLook> tableRow(const BannerState &s)
{
    if (s.studyMode && !s.reviewing && !s.errorMessage && !s.engineStartingNotice && !s.noticeTitle)
        return std::nullopt;
    const QString brownText = QStringLiteral("黑白都由你落子，慢慢摆、慢慢试");
    // The one row that outranks an error; the trial and set-up rows below test for an error and
    // give way to it.
    if (s.setupMode)
        return BannerLook{Icon::touchApp, QStringLiteral("摆棋中 · 点棋盘放子 · 点同色的子擦掉它"), kBannerBlue};
    // A free game's review trial: unlike the game itself, every move tried gets the AI's answer.
    if (s.reviewTrialActive && !s.vsAI && !s.errorMessage)
        return BannerLook{Icon::flask, QStringLiteral("试下中：你落一子，AI 应一手"), kBannerBrown};
    if (s.hasSetup && !s.errorMessage)
        return BannerLook{Icon::school, brownText, kBannerBrown};
    if (s.errorMessage) {
        // The strip gets the short form, and the full message goes to the tool tip.
        BannerLook look{Icon::error, shortError(*s.errorMessage, s.engineFailure), kBannerRed};
        look.toolTip = fullError(*s.errorMessage);
        return look;
    }
    if (s.vsAI)
        return againstAiRow(s);
    return BannerLook{Icon::people, QStringLiteral("黑白都由你落子，AI 不应手"), kBannerBrown};
}

}  // namespace

std::optional<BannerLook> bannerLook(const BannerState &s)
{
    auto look = tableRow(s);
    // Worked out from the state and not from the row, so a free game can be idle as well as one
    // against the AI.
    if (look)
        look->idle = !s.errorMessage && !s.engineStartingNotice && !s.aiThinking && !s.setupMode && !s.noticeTitle;
    return look;
}

// Each condition here picks a row ahead of the notice's, so a title would not be seen. It leaves
// noticeTitle out, and the answer does not change because a notice is already up.
bool bannerFreeForNotice(const BannerState &s)
{
    return !s.setupMode && !s.hasSetup && s.vsAI && !s.errorMessage && !s.engineStartingNotice && !s.aiThinking;
}

QString worstBannerText(const QFont &font)
{
    // Cached once per process, like the banner's fit test expects.
    static const QString cached = [&font] {
        const QFontMetricsF metrics(theme::font(font, 12.5, QFont::Medium));
        QString widest;
        qreal widestWidth = 0;
        // This text takes the place of the rank label when the rank is unavailable, so it competes
        // with the labels.
        QStringList candidates{kRankUnavailableText};
        for (const HumanRank &rank : humanRanks())
            candidates.append(rank.label);
        for (const QString &candidate : candidates) {
            const qreal w = metrics.horizontalAdvance(candidate);
            if (w > widestWidth) {
                widestWidth = w;
                widest = candidate;
            }
        }
        return widest + QStringLiteral(" · 你执白 · AI 先手");
    }();
    return cached;
}
