// The status banner's rows, the short engine errors, the command enable rules and the status lines.
#include "ui/game/game_commands.h"
#include "ui/shell/status_banner_model.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

BannerState vsAiIdle()
{
    BannerState s;
    s.rankLabel = QStringLiteral("业余3段");
    return s;
}

}  // namespace

TEST(StatusBanner, RowsInOrder)
{
    struct Case {
        const char *name;
        BannerState state;
        Icon icon;
        QString text;
        QRgb colour;
        bool idle;
    };
    auto with = [](auto change) {
        BannerState s = vsAiIdle();
        change(s);
        return s;
    };
    const QString err = QStringLiteral("AI 引擎进程已退出（退出码 3）");
    const Case cases[] = {
        {"set-up wins over an error", with([&](auto &s) {
             s.setupMode = true;
             s.errorMessage = err;
         }),
         Icon::touchApp, "摆棋中 · 点棋盘放子 · 点同色的子擦掉它", kBannerBlue, false},
        {"free play from set-up stones", with([](auto &s) {
             s.vsAI = false;
             s.hasSetup = true;
         }),
         Icon::school, "黑白都由你落子，慢慢摆、慢慢试", kBannerBrown, true},
        {"error with set-up stones", with([&](auto &s) {
             s.hasSetup = true;
             s.errorMessage = err;
         }),
         Icon::error, err, kBannerRed, false},
        {"error in free play", with([&](auto &s) {
             s.vsAI = false;
             s.errorMessage = err;
         }),
         Icon::error, err, kBannerRed, false},
        {"restarting", with([](auto &s) {
             s.engineRestarting = true;
             s.aiThinking = true;
         }),
         Icon::refresh, "AI 引擎意外退出，正在自动重启并恢复棋局…", kBannerBrown, false},
        {"first run", with([](auto &s) {
             s.engineStartingNotice = true;
             s.engineFirstRunNotice = true;
         }),
         Icon::hourglass, "首次运行正在优化 AI 引擎，机器越老越慢，请耐心等待、不要关闭——只需这一次", kBannerBrown,
         false},
        {"starting", with([](auto &s) { s.engineStartingNotice = true; }), Icon::hourglass,
         "正在启动 AI 引擎…（首次需加载模型，配置一般的电脑会稍慢，属正常现象）", kBannerBrown, false},
        {"thinking hides a notice", with([](auto &s) {
             s.aiThinking = true;
             s.noticeTitle = "新版本";
         }),
         Icon::robot, "AI 思考中…", kBannerGreen, false},
        {"notice", with([](auto &s) { s.noticeTitle = "春季赛开始报名"; }), Icon::campaign, "春季赛开始报名",
         kBannerNoticeGreen, false},
        {"idle as Black", vsAiIdle(), Icon::robot, "业余3段 · 你执黑 · 先手", kBannerGreen, true},
        {"idle as White with captures", with([](auto &s) {
             s.humanBlack = false;
             s.capturedByBlack = 3;
         }),
         Icon::robot, "业余3段 · 你执白 · AI 先手 · 黑提 3 · 白提 0", kBannerGreen, true},
        {"free play", with([](auto &s) {
             s.vsAI = false;
             s.noticeTitle = "公告";
         }),
         Icon::people, "黑白都由你落子，AI 不应手", kBannerBrown, false},
        {"free play under review", with([](auto &s) {
             s.vsAI = false;
             s.reviewing = true;
         }),
         Icon::people, "黑白都由你落子，AI 不应手", kBannerBrown, true},
        {"a free game's review trial: the AI answers", with([](auto &s) {
             s.vsAI = false;
             s.reviewing = true;
             s.reviewTrialActive = true;
             s.hasSetup = true;
         }),
         Icon::flask, "试下中：你落一子，AI 应一手", kBannerBrown, true},
        {"an error wins over the review trial", with([&](auto &s) {
             s.vsAI = false;
             s.reviewing = true;
             s.reviewTrialActive = true;
             s.errorMessage = err;
         }),
         Icon::error, err, kBannerRed, false},
        {"a vsAI review trial keeps the summary", with([](auto &s) {
             s.reviewing = true;
             s.reviewTrialActive = true;
         }),
         Icon::robot, "业余3段 · 你执黑 · 先手", kBannerGreen, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = bannerLook(c.state);
        ASSERT_TRUE(look);
        EXPECT_EQ(look->icon, c.icon);
        EXPECT_EQ(look->text, c.text);
        EXPECT_EQ(look->colour, c.colour);
        EXPECT_EQ(look->idle, c.idle);
        EXPECT_EQ(look->notice, c.icon == Icon::campaign);
    }
}

TEST(StatusBanner, StudyModeWithNothingToReportTakesNoSpace)
{
    BannerState s = vsAiIdle();
    s.studyMode = true;
    EXPECT_FALSE(bannerLook(s));
    s.setupMode = true;  // also while placing stones
    EXPECT_FALSE(bannerLook(s));
    s.errorMessage = QStringLiteral("boom");
    EXPECT_EQ(bannerLook(s)->icon, Icon::touchApp);
    s.setupMode = false;
    EXPECT_EQ(bannerLook(s)->icon, Icon::error);
    s.errorMessage.reset();
    s.reviewing = true;
    EXPECT_TRUE(bannerLook(s));
}

TEST(StatusBanner, FreeForANotice)
{
    EXPECT_TRUE(bannerFreeForNotice(vsAiIdle()));
    for (auto change : std::vector<std::function<void(BannerState &)>>{[](auto &s) { s.setupMode = true; },
                                                                       [](auto &s) { s.hasSetup = true; },
                                                                       [](auto &s) { s.vsAI = false; },
                                                                       [](auto &s) { s.errorMessage = "x"; },
                                                                       [](auto &s) { s.engineStartingNotice = true; },
                                                                       [](auto &s) { s.aiThinking = true; }}) {
        BannerState s = vsAiIdle();
        change(s);
        EXPECT_FALSE(bannerFreeForNotice(s));
    }
}

TEST(StatusBanner, ShortErrors)
{
    const QString hundred = QString(100, u'错');
    const QString eighty = QString(80, u'x');
    using Launch = EngineFailure::Launch;
    const auto exited = [](int code, const char *reason) {
        return EngineFailure::exit(code, QString::fromUtf8(reason));
    };
    const auto launch = [](Launch why, const char *words) {
        return EngineFailure::launchFailed(why, QString::fromUtf8(words));
    };
    struct Case {
        QString message;
        std::optional<EngineFailure> failure;
        QString expected;
    };
    const Case cases[] = {
        // A failed launch by its kind, whatever language the system's words are in.
        {"GoEngineException: 启动 AI 引擎失败：execve: Exec format error",
         launch(Launch::wrongFormat, "execve: Exec format error"),
         "AI 引擎与这台电脑的处理器不匹配，请换用适合本机的 KataGo。"},
        {"GoEngineException: 启动 AI 引擎失败：execvp: 权限被拒绝", launch(Launch::notExecutable, "execvp: 权限被拒绝"),
         "AI 引擎没有执行权限，请给 katago 加上执行权限（chmod +x）。"},
        {"GoEngineException: 启动 AI 引擎失败：execvp: 没有那个文件或目录",
         launch(Launch::missing, "execvp: 没有那个文件或目录"), "安装包里缺少 AI 引擎文件。请从官网重新下载安装。"},
        {"GoEngineException: 启动 AI 引擎失败：execvp: 资源暂时不可用", launch(Launch::other, "execvp: 资源暂时不可用"),
         "启动 AI 引擎失败：execvp: 资源暂时不可用"},
        // Words alone decide nothing.
        {"GoEngineException: 启动 AI 引擎失败：execve: Permission denied", std::nullopt,
         "启动 AI 引擎失败：execve: Permission denied"},
        // The same words from the loader or from KataGo are theirs.
        // A library the loader could not find: the advice, in Chinese.
        {"GoEngineException: AI 引擎进程已退出（退出码 127）：/home/someone/quorvel/build/share/quorvel/katago_runtime/"
         "katago: error while loading shared libraries: libzip.so.4: cannot open shared object file: No such file or "
         "directory",
         exited(127, "/home/someone/quorvel/build/share/quorvel/katago_runtime/katago: error while loading shared "
                     "libraries: libzip.so.4: cannot open shared object file: No such file or directory"),
         "缺少运行库 libzip.so.4：请安装它，或设置 LD_LIBRARY_PATH 指向它所在的文件夹 · AI 引擎进程已退出（退出码 127）"},
        {"GoEngineException: AI 引擎进程已退出（退出码 1）：Could not open log file: Permission denied",
         exited(1, "Could not open log file: Permission denied"),
         "Could not open log file: Permission denied · AI 引擎进程已退出（退出码 1）"},
        {"GoEngineException: spawn failed: Bad CPU Type in executable", std::nullopt,
         "spawn failed: Bad CPU Type in executable"},
        // A path in quotes keeps its place.
        {"GoEngineException: Cannot write file, path = '/home/someone/.local/share/Quorvel/quorvel_gtp.cfg' (Is a "
         "directory)",
         std::nullopt, "Cannot write file, path = 'quorvel_gtp.cfg' (Is a directory)"},
        {"GoEngineException: AI 走子失败：超时", std::nullopt, "AI 走子失败：超时"},
        {"判定失败：GoEngineException: 坏了", std::nullopt, "判定失败：坏了"},  // only the first occurrence goes
        {eighty, std::nullopt, eighty},
        {hundred, std::nullopt, QString(80, u'错') + "…"},
        // A process that ended: the engine's reason first, a network it could not read by its name in
        // the player's words, then how it ended when that fits, whatever the message around it says.
        {"GoEngineException: AI 引擎进程崩溃了（信号 6）：Error loading or parsing model file "
         "/home/someone/.local/share/Quorvel/katago_runtime/models/a/long/folder/normal.bin.gz: Z_DATA_ERROR",
         exited(-6,
                "Error loading or parsing model file "
                "/home/someone/.local/share/Quorvel/katago_runtime/models/a/long/folder/normal.bin.gz: Z_DATA_ERROR"),
         "模型文件 normal.bin.gz 已损坏或不完整，AI 引擎读不了它：请重新复制或下载这个文件 · AI 引擎进程崩溃了（信号 6）"},
        // KataGo's text names the network last, after "File:": the name still shows.
        {"GoEngineException: AI 引擎进程崩溃了（信号 6）：Error loading or parsing model file "
         "/home/someone/.local/share/Quorvel/katago_runtime/models/human.bin.gz: Error while ungzipping file, "
         "reached unexpected end of input. File: /home/someone/.local/share/Quorvel/katago_runtime/models/human.bin.gz",
         exited(-6, "Error loading or parsing model file /home/someone/.local/share/Quorvel/katago_runtime/models/"
                    "human.bin.gz: Error while ungzipping file, reached unexpected end of input. File: "
                    "/home/someone/.local/share/Quorvel/katago_runtime/models/human.bin.gz"),
         "模型文件 human.bin.gz 已损坏或不完整，AI 引擎读不了它：请重新复制或下载这个文件 · AI 引擎进程崩溃了（信号 6）"},
        // A long reason keeps which file it is about.
        {"GoEngineException: AI 引擎进程已退出（退出码 1）：Could not write /home/someone/.local/share/"
         "Quorvel/katago_home/cache.bin, reached the end of the space the disk had for the engine's files",
         exited(1, "Could not write /home/someone/.local/share/Quorvel/katago_home/cache.bin, reached the end of the "
                   "space the disk had for the engine's files"),
         "cache.bin：Could not write, reached the end of the space the disk had… · AI 引擎已退出"},
        // The lines after the first are the tooltip's.
        {"GoEngineException: 磁盘已满，无法写入 AI 引擎的文件 quorvel_gtp.cfg，请腾出磁盘空间后重试\n位置：/home/"
         "someone/.local/share/Quorvel/quorvel_gtp.cfg（No space left on device）",
         std::nullopt, "磁盘已满，无法写入 AI 引擎的文件 quorvel_gtp.cfg，请腾出磁盘空间后重试"},
        {"GoEngineException: AI 引擎进程已退出（退出码 1）：Could not find /a/b/c.cfg",
         exited(1, "Could not find /a/b/c.cfg"), "c.cfg：Could not find · AI 引擎进程已退出（退出码 1）"},
        {"AI 引擎连续两次意外退出：AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory。请到「意见反馈」提交一次并附带"
         "诊断日志，我们来查。",
         exited(134, "CUDA Error: out of memory"), "CUDA Error: out of memory · AI 引擎进程崩溃了（信号 6）"},
        {"GoEngineException: AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory (file cudahelpers.cu, line 112)",
         exited(134, "CUDA Error: out of memory (file cudahelpers.cu, line 112)"),
         "CUDA Error: out of memory (file cudahelpers.cu, line 112) · AI 引擎进程崩溃了（信号 6）"},
        {"形势判断失败：GoEngineException: AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory",
         exited(134, "CUDA Error: out of memory"), "CUDA Error: out of memory · AI 引擎进程崩溃了（信号 6）"},
        // Killed without a word: how it ended, never a code.
        {"GoEngineException: AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）", exited(-9, ""),
         "AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）"},
        {"AI 引擎连续两次意外退出：AI 引擎进程已退出（退出码 9）。请到「意见反馈」提交一次并附带诊断日志，我们来查。",
         exited(9, ""),
         "AI 引擎连续两次意外退出：AI 引擎进程已退出（退出码 9）。请到「意见反馈」提交一次并附带诊断日志，我们来查。"},
        {"GoEngineException: 找不到模型：/home/someone/quorvel/build/share/quorvel/katago_runtime/models/very/deep/human.bin.gz",
         std::nullopt, "找不到模型：human.bin.gz"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shortError(c.message, c.failure), c.expected) << c.message.toStdString();
}

TEST(StatusBanner, TheWholeErrorAndTheRankSlot)
{
    BannerState s = vsAiIdle();
    const QString message = QStringLiteral("GoEngineException: AI 引擎进程崩溃了（信号 6）：") + QString(90, u'x');
    s.errorMessage = message;
    s.engineFailure = EngineFailure::exit(-6, QString(90, u'x'));
    const auto failed = bannerLook(s);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text, QString(68, u'x') + QStringLiteral("… · AI 引擎已退出"));
    EXPECT_EQ(failed->toolTip, message.mid(19));

    s.errorMessage.reset();
    s.rankLabel = QStringLiteral("业余5段");
    EXPECT_TRUE(bannerLook(s)->text.startsWith(QStringLiteral("业余5段 · ")));
    s.rankUnavailable = true;
    EXPECT_TRUE(bannerLook(s)->text.startsWith(QStringLiteral("当前引擎不支持段位 · ")));
    EXPECT_FALSE(bannerLook(s)->text.contains(QStringLiteral("业余5段")));
}

TEST(StatusBanner, WorstTextIsTheWidestRankAsWhite)
{
    const QString text = worstBannerText(QApplication::font());
    EXPECT_TRUE(text.endsWith(" · 你执白 · AI 先手"));
    EXPECT_GT(text.size(), QString(" · 你执白 · AI 先手").size());
}

TEST(GameCommands, EnableRulesInEachPlace)
{
    using C = Command;
    using P = CommandPlace;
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
    const CommandState analysing{.analysing = true, .analyseProgress = 0.426, .canUndo = true, .moves = 5};
    const CommandState over{.over = true, .canUndo = true, .moves = 40};
    const CommandState reviewing{.reviewing = true, .canUndo = true, .moves = 40};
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
    EXPECT_EQ(statusTitle({.blackToPlay = false, .moves = 23}), "轮到白棋 · 第 24 手");
    EXPECT_EQ(statusTitle({.moves = 0}), "轮到黑棋 · 第 1 手");
    EXPECT_EQ(statusTitle({.over = true, .moves = 80}), "对局结束");
    EXPECT_EQ(statusTitle({.reviewing = true, .reviewMoveCount = 120, .over = true}), "对局复盘 · 共 120 手");
    EXPECT_EQ(statusTitle({.reviewing = true, .reviewResultText = "黑棋胜 3.5 目"}), "黑棋胜 3.5 目");

    EXPECT_EQ(focusPillText({.reviewing = true}, false), "对局复盘");
    EXPECT_EQ(focusPillText({.moves = 4}, true), "AI 思考中…");
    EXPECT_EQ(focusPillText({.over = true}, true), "对局结束");
    EXPECT_EQ(focusPillText({.moves = 4}, false), "轮到黑棋 · 第 5 手");

    EXPECT_EQ(railTurnCaption(false, false, 23), "24手");
    EXPECT_EQ(railTurnCaption(false, true, 23), "终局");
    EXPECT_EQ(railTurnCaption(true, true, 23), "复盘");
}

TEST(GameCommands, LeadTexts)
{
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
