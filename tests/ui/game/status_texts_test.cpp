// The status banner's rows, the command enable rules and the status lines.
#include "controller/status_banner_model.h"
#include "ui/game/game_commands.h"
#include "ui/shell/status_banner.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Tests pure functions that turn a state struct into words: the banner's look, the command
// buttons' text and enabled flag, and the status lines. Most tests are tables of a state and the
// look expected for it. The banner tests start from this helper, whose only non-default field is
// the rank label, so they also depend on BannerState's defaults meaning a game against the AI, the
// player as Black, no captures and nothing to report. Changing one of those defaults changes what
// many rows test.
BannerState vsAiIdle()
{
    BannerState s;
    s.rankLabel = QStringLiteral("业余3段");
    return s;
}

}  // namespace

// Several rows set two or more conditions at once, and the expected look shows which one wins. The
// order read from them is set-up, then an error, then the engine restarting, then the AI thinking,
// then a notice.
TEST(StatusBanner, RowsInOrder)
{
    struct Case {
        const char *name;
        BannerState state;
        BannerIcon icon;
        QString text;
        BannerColour colour;
        bool idle;
    };
    // Each row gets its own changed copy of the idle state, so no row sees another's flags. The
    // parameter is auto because each lambda has its own type.
    auto with = [](auto change) {
        BannerState s = vsAiIdle();
        change(s);
        return s;
    };
    // No engineFailure goes with this message, so the rows that use it expect the text
    // unshortened.
    const QString err = QStringLiteral("AI 引擎进程已退出（退出码 3）");
    const Case cases[] = {
        {"set-up wins over an error", with([&](auto &s) {
             s.setupMode = true;
             s.errorMessage = err;
         }),
         BannerIcon::touchApp, "摆棋中 · 点棋盘放子 · 点同色的子擦掉它", BannerColour::info, false},
        {"free play from set-up stones", with([](auto &s) {
             s.vsAI = false;
             s.hasSetup = true;
         }),
         BannerIcon::school, "黑白都由你落子，慢慢摆、慢慢试", BannerColour::notice, true},
        {"error with set-up stones", with([&](auto &s) {
             s.hasSetup = true;
             s.errorMessage = err;
         }),
         BannerIcon::error, err, BannerColour::alert, false},
        {"error in free play", with([&](auto &s) {
             s.vsAI = false;
             s.errorMessage = err;
         }),
         BannerIcon::error, err, BannerColour::alert, false},
        {"restarting", with([](auto &s) {
             // aiThinking is set as well, to prove that the restart message wins over the thinking
             // one.
             s.engineRestarting = true;
             s.aiThinking = true;
         }),
         BannerIcon::refresh, "AI 引擎意外退出，正在自动重启并恢复棋局…", BannerColour::notice, false},
        {"first run", with([](auto &s) {
             // With both flags set the first-run wording replaces the ordinary starting text,
             // which the next row gets from engineStartingNotice alone.
             s.engineStartingNotice = true;
             s.engineFirstRunNotice = true;
         }),
         BannerIcon::hourglass, "首次运行正在优化 AI 引擎，机器越老越慢，请耐心等待、不要关闭——只需这一次",
         BannerColour::notice, false},
        {"starting", with([](auto &s) { s.engineStartingNotice = true; }), BannerIcon::hourglass,
         "正在启动 AI 引擎…（首次需加载模型，配置一般的电脑会稍慢，属正常现象）", BannerColour::notice, false},
        {"thinking hides a notice", with([](auto &s) {
             s.aiThinking = true;
             s.noticeTitle = "新版本";
         }),
         BannerIcon::robot, "AI 思考中…", BannerColour::accent, false},
        {"notice", with([](auto &s) { s.noticeTitle = "春季赛开始报名"; }), BannerIcon::campaign, "春季赛开始报名",
         BannerColour::noticeAccent, false},
        {"idle as Black", vsAiIdle(), BannerIcon::robot, "业余3段 · 你执黑 · 先手", BannerColour::accent, true},
        {"idle as White with captures", with([](auto &s) {
             // Setting one capture count is enough to show both: 3 for Black brings "白提 0" along,
             // while the row above, with no captures, shows neither.
             s.humanBlack = false;
             s.capturedByBlack = 3;
         }),
         BannerIcon::robot, "业余3段 · 你执白 · AI 先手 · 黑提 3 · 白提 0", BannerColour::accent, true},
        {"free play", with([](auto &s) {
             // The notice title must not appear here: in free play the text about placing both
             // colours keeps the banner.
             s.vsAI = false;
             s.noticeTitle = "公告";
         }),
         BannerIcon::people, "黑白都由你落子，AI 不应手", BannerColour::notice, false},
        {"free play under review", with([](auto &s) {
             s.vsAI = false;
             s.reviewing = true;
         }),
         BannerIcon::people, "黑白都由你落子，AI 不应手", BannerColour::notice, true},
        {"a free game's review trial: the AI answers", with([](auto &s) {
             // hasSetup is on too, so this row also proves that the trial text wins over the one
             // for free play from set-up stones.
             s.vsAI = false;
             s.reviewing = true;
             s.reviewTrialActive = true;
             s.hasSetup = true;
         }),
         BannerIcon::flask, "试下中：你落一子，AI 应一手", BannerColour::notice, true},
        {"an error wins over the review trial", with([&](auto &s) {
             s.vsAI = false;
             s.reviewing = true;
             s.reviewTrialActive = true;
             s.errorMessage = err;
         }),
         BannerIcon::error, err, BannerColour::alert, false},
        {"a vsAI review trial keeps the summary", with([](auto &s) {
             s.reviewing = true;
             s.reviewTrialActive = true;
         }),
         BannerIcon::robot, "业余3段 · 你执黑 · 先手", BannerColour::accent, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = bannerLook(c.state);
        // An empty look must stop the test here, since the checks below dereference it. The return
        // also skips the remaining rows, whereas a failed EXPECT lets them run.
        ASSERT_TRUE(look);
        EXPECT_EQ(look->icon, c.icon);
        EXPECT_EQ(look->text, c.text);
        EXPECT_EQ(look->colour, c.colour);
        EXPECT_EQ(look->idle, c.idle);
        // The notice flag has no column of its own: it must be true exactly when the expected icon
        // is campaign.
        EXPECT_EQ(look->notice, c.icon == BannerIcon::campaign);
    }
}

TEST(StatusBanner, StudyModeWithNothingToReportTakesNoSpace)
{
    // One state is changed step by step, so the order of the lines matters: each check sees all
    // the flags set before it.
    BannerState s = vsAiIdle();
    s.studyMode = true;
    EXPECT_FALSE(bannerLook(s));
    s.setupMode = true;  // also while placing stones
    EXPECT_FALSE(bannerLook(s));
    // The error makes the banner appear again in study mode. While setupMode is on it shows the
    // set-up row, and once that is off the error itself.
    s.errorMessage = QStringLiteral("boom");
    EXPECT_EQ(bannerLook(s)->icon, BannerIcon::touchApp);
    s.setupMode = false;
    EXPECT_EQ(bannerLook(s)->icon, BannerIcon::error);
    // The error has to go first, or the last check would pass because of it and not because of
    // reviewing.
    s.errorMessage.reset();
    s.reviewing = true;
    EXPECT_TRUE(bannerLook(s));
}

TEST(StatusBanner, FreeForANotice)
{
    EXPECT_TRUE(bannerFreeForNotice(vsAiIdle()));
    // Each entry is a single condition that by itself must keep a notice out. std::function gives
    // the differently typed lambdas one element type.
    for (auto change : std::vector<std::function<void(BannerState &)>>{[](auto &s) { s.setupMode = true; },
                                                                       [](auto &s) { s.hasSetup = true; },
                                                                       [](auto &s) { s.vsAI = false; },
                                                                       [](auto &s) { s.errorMessage = "x"; },
                                                                       [](auto &s) { s.engineStartingNotice = true; },
                                                                       [](auto &s) { s.aiThinking = true; }}) {
        // A fresh state on each pass keeps the conditions apart; a reused one would stay busy from
        // the first change and hide a later one that has no effect.
        BannerState s = vsAiIdle();
        change(s);
        EXPECT_FALSE(bannerFreeForNotice(s));
    }
}

TEST(StatusBanner, TheWholeErrorAndTheRankSlot)
{
    BannerState s = vsAiIdle();
    // The prefix "GoEngineException: " is 19 characters long, which is why the tooltip is expected
    // to be mid(19): the whole message without the exception's name.
    const QString message = QStringLiteral("GoEngineException: AI 引擎进程崩溃了（信号 6）：") + QString(90, u'x');
    s.errorMessage = message;
    s.engineFailure = EngineFailure::exit(-6, QString(90, u'x'));
    const auto failed = bannerLook(s);
    ASSERT_TRUE(failed);
    // The banner takes the failure's own detail, not the message: its 90 characters are cut to 68
    // plus an ellipsis, then the short reason follows.
    EXPECT_EQ(failed->text, QString(68, u'x') + QStringLiteral("… · AI 引擎已退出"));
    EXPECT_EQ(failed->toolTip, message.mid(19));

    // engineFailure stays set, so the checks below also prove that without an error message it
    // does not affect the text.
    s.errorMessage.reset();
    s.rankLabel = QStringLiteral("业余5段");
    EXPECT_TRUE(bannerLook(s)->text.startsWith(QStringLiteral("业余5段 · ")));
    s.rankUnavailable = true;
    EXPECT_TRUE(bannerLook(s)->text.startsWith(QStringLiteral("当前引擎不支持段位 · ")));
    EXPECT_FALSE(bannerLook(s)->text.contains(QStringLiteral("业余5段")));
}

TEST(StatusBanner, WorstTextIsTheWidestRankAsWhite)
{
    // Which rank is widest depends on the font, so the test fixes only the ending and then checks
    // that something stands before it.
    const QString text = worstBannerText(QApplication::font());
    EXPECT_TRUE(text.endsWith(" · 你执白 · AI 先手"));
    EXPECT_GT(text.size(), QString(" · 你执白 · AI 先手").size());
}

TEST(GameCommands, EnableRulesInEachPlace)
{
    using C = Command;
    using P = CommandPlace;
    // The place is part of the input because card and rail differ in wording, as "重新开始" and "重开",
    // and sometimes in whether the same command is enabled.
    struct Case {
        const char *name;
        CommandState state;
        C command;
        P place;
        QString text;
        bool enabled;
    };
    const CommandState fresh{};
    const CommandState playing{.canUndo = true, .moves = 5};
    const CommandState thinking{.thinking = true, .moves = 5};
    const CommandState judging{.positionBusy = true, .moves = 5};
    // The progress is a fraction shown as a rounded percentage: 0.426 is 42.6 and must read "43%",
    // not "42%". Only the card shows it.
    const CommandState analysing{.analysing = true, .analyseProgress = 0.426, .canUndo = true, .moves = 5};
    const CommandState over{.over = true, .canUndo = true, .moves = 40};
    // canUndo is true here, so the disabled undo in the table comes from reviewing and not from a
    // lack of moves to take back.
    const CommandState reviewing{.reviewing = true, .canUndo = true, .moves = 40};
    // In study mode card and rail are opposites: the card allows undo but not a new game, the rail
    // a new game but not undo.
    const CommandState study{.studyMode = true, .canUndo = true, .moves = 3};
    const Case cases[] = {
        {"no move: pass only", fresh, C::pass, P::card, "停一手", true},
        {"no move: judge", fresh, C::judge, P::rail, "判胜负", false},
        {"no move: resign", fresh, C::resign, P::card, "认输", false},
        {"no move: review", fresh, C::review, P::rail, "复盘", false},
        {"no move: new game", fresh, C::newGame, P::card, "重新开始", true},
        {"playing: undo", playing, C::undo, P::rail, "悔棋", true},
        {"playing: review", playing, C::review, P::card, "复盘分析", true},
        {"thinking: new game", thinking, C::newGame, P::rail, "重开", true},
        {"thinking: card new game", thinking, C::newGame, P::card, "重新开始", true},
        {"thinking: pass", thinking, C::pass, P::rail, "停一手", false},
        {"thinking: judge", thinking, C::judge, P::card, "判胜负", false},
        {"thinking: resign", thinking, C::resign, P::rail, "认输", false},
        {"thinking: undo", thinking, C::undo, P::card, "悔棋", false},
        {"judging", judging, C::judge, P::card, "判定中", false},
        {"judging: rail", judging, C::judge, P::rail, "判定中", false},
        {"analysing: judge", analysing, C::judge, P::card, "判胜负", false},
        {"analysing: card review", analysing, C::review, P::card, "复盘分析中 43%", false},
        {"analysing: rail review", analysing, C::review, P::rail, "分析中", false},
        {"analysing: card new game", analysing, C::newGame, P::card, "重新开始", false},
        {"analysing: rail new game", analysing, C::newGame, P::rail, "重开", true},
        {"analysing: card undo", analysing, C::undo, P::card, "悔棋", true},
        {"analysing: rail undo", analysing, C::undo, P::rail, "悔棋", false},
        {"over: card new game", over, C::newGame, P::card, "再来一局", true},
        {"over: rail new game", over, C::newGame, P::rail, "再来", true},
        {"over: pass", over, C::pass, P::card, "停一手", false},
        {"over: judge", over, C::judge, P::rail, "判胜负", false},
        {"over: resign", over, C::resign, P::card, "认输", false},
        {"over: review", over, C::review, P::card, "复盘分析", true},
        {"reviewing: undo", reviewing, C::undo, P::card, "悔棋", false},
        {"reviewing: rail new game", reviewing, C::newGame, P::rail, "重开", false},
        {"reviewing: rail review", reviewing, C::review, P::rail, "复盘", false},
        {"study: card new game", study, C::newGame, P::card, "重新开始", false},
        {"study: rail new game", study, C::newGame, P::rail, "重开", true},
        {"study: card undo", study, C::undo, P::card, "悔棋", true},
        {"study: rail undo", study, C::undo, P::rail, "悔棋", false},
        {"settings", reviewing, C::settings, P::rail, "设置", true},
    };
    for (const Case &c : cases) {
        const CommandLook look = commandLook(c.command, c.place, c.state);
        EXPECT_EQ(look.text, c.text) << c.name;
        EXPECT_EQ(look.enabled, c.enabled) << c.name;
    }
}

TEST(GameCommands, StatusLines)
{
    // The title names the move about to be played, one more than those made: 23 moves give "第 24
    // 手".
    EXPECT_EQ(statusTitle({.blackToPlay = false, .moves = 23}), "轮到白棋 · 第 24 手");
    EXPECT_EQ(statusTitle({.moves = 0}), "轮到黑棋 · 第 1 手");
    EXPECT_EQ(statusTitle({.over = true, .moves = 80}), "对局结束");
    // Review wins over a finished game, and the count comes from reviewMoveCount. The next check
    // shows a result text replacing that line.
    EXPECT_EQ(statusTitle({.reviewing = true, .reviewMoveCount = 120, .over = true}), "对局复盘 · 共 120 手");
    EXPECT_EQ(statusTitle({.reviewing = true, .reviewResultText = "黑棋胜 3.5 目"}), "黑棋胜 3.5 目");

    EXPECT_EQ(focusPillText({.reviewing = true}, false), "对局复盘");
    EXPECT_EQ(focusPillText({.moves = 4}, true), "AI 思考中…");
    // The second argument says that the AI is thinking; a finished game wins over it.
    EXPECT_EQ(focusPillText({.over = true}, true), "对局结束");
    EXPECT_EQ(focusPillText({.moves = 4}, false), "轮到黑棋 · 第 5 手");

    // The arguments are reviewing, over and the moves made, and they win in that order: the last
    // call sets both flags and must give the review caption.
    EXPECT_EQ(railTurnCaption(false, false, 23), "24手");
    EXPECT_EQ(railTurnCaption(false, true, 23), "终局");
    EXPECT_EQ(railTurnCaption(true, true, 23), "复盘");
}

TEST(GameCommands, LeadTexts)
{
    // The sign picks the side and the number is shown without it. The side is chosen before
    // rounding, so -0.04 is White's lead of 0.0, while 0 and -0.0 both go to Black. 12.25 is exact
    // in binary and must round up to 12.3; rounding halves to even would give 12.2.
    struct Case {
        double lead;
        QString text;
    };
    const Case cases[] = {
        {-3.2, "白领先约 3.2 目"},  {0, "黑领先约 0.0 目"},      {-0.0, "黑领先约 0.0 目"},
        {-0.04, "白领先约 0.0 目"}, {12.25, "黑领先约 12.3 目"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(leadText(c.lead), c.text) << c.lead;
}
