#pragma once
// The game page on a root navigator, offscreen, with the real controller over the in-process test
// engine, and what its tests share: an engine whose evaluation a test scripts, the stand-in backend
// with an account signed in. The game-flow dialogs, the settings, the header and the update check
// are tested on it, each in the file beside what it tests.

#include "game_controller_test_seam.h"
#include "services/account/auth_service.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/records/game_record_service.h"
#include "services/speech/tts_service.h"
#include "services/update/updater_service.h"
#include "standin_backend_client.h"
#include "support/button_names.h"
#include "support/file_size_limit.h"
#include "support/page_teardown.h"
#include "support/run_task.h"
#include "support/sound_host.h"
#include "support/temp_home.h"
#include "test_engine.h"
#include "toolkit/binding.h"
#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/chat/chat_panel.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/game/flow_dialog.h"
#include "ui/game/game_layout_area.h"
#include "ui/game/game_page.h"
#include "ui/game/sgf_files.h"
#include "ui/kit/pill_switch.h"
#include "ui/shell/feed_updater.h"
#include "ui/shell/header_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pagetest {

using testsupport::runTask;
using testsupport::waitFor;

// The test engine with a scripted evaluation, so the judgement can be made decisive or not.
class JudgedEngine : public GoEngine {
public:
    JudgedEngine(std::unique_ptr<GoEngine> inner, std::shared_ptr<std::optional<BoardEval>> eval)
        : inner_(std::move(inner)), eval_(std::move(eval))
    {}
    QCoro::Task<> start() override { return inner_->start(); }
    QCoro::Task<> stop() override { return inner_->stop(); }
    EngineStatus status() const override { return inner_->status(); }
    QCoro::Task<> newGame(int s, double k) override { return inner_->newGame(s, k); }
    QCoro::Task<> setPosition(std::vector<PlacedStone> s) override { return inner_->setPosition(std::move(s)); }
    QCoro::Task<> playMove(Stone c, std::optional<Point> p) override { return inner_->playMove(c, p); }
    QCoro::Task<> undo(int n) override { return inner_->undo(n); }
    QCoro::Task<EngineMove> genMove(Stone c) override { return inner_->genMove(c); }
    QCoro::Task<std::optional<BoardEval>> evaluate(bool own, std::optional<Stone> t) override
    {
        std::optional<BoardEval> real = co_await inner_->evaluate(own, t);
        if (real && *eval_) {
            real->blackWinrate = (*eval_)->blackWinrate;
            real->blackLead = (*eval_)->blackLead;
        }
        co_return real;
    }
    QCoro::Task<std::optional<PositionAnalysis>> analyzeDeep(int n, Stone t, bool th) override
    {
        return inner_->analyzeDeep(n, t, th);
    }
    QCoro::Task<std::vector<MoveSuggestion>> suggestMoves(int n, Stone t, bool th) override
    {
        return inner_->suggestMoves(n, t, th);
    }
    QCoro::Task<std::optional<double>> finalScore() override { return inner_->finalScore(); }
    QCoro::Task<> setRank(HumanRank r) override { return inner_->setRank(std::move(r)); }
    RankSupport rankSupport() const override { return inner_->rankSupport(); }
    QCoro::Task<bool> lowPowerMode() override { return inner_->lowPowerMode(); }
    void cancelAnalysis() override { inner_->cancelAnalysis(); }
    void resumeAnalysis() override { inner_->resumeAnalysis(); }

private:
    std::unique_ptr<GoEngine> inner_;
    std::shared_ptr<std::optional<BoardEval>> eval_;
};

// The stand-in backend with one account signed in for as long as it lives.
struct SignedInBackend {
    SignedInBackend()
    {
        backend.pointApplicationHere();
        backend.addAccount("13800000000", "secret");
        runTask(AuthService::instance().login("13800000000", "secret"));
    }
    ~SignedInBackend() { runTask(AuthService::instance().logout()); }
    testsupport::StandinBackend backend;
};

class PageFixture : public ::testing::Test {
protected:
    PageFixture()
    {
        // Telemetry goes to a loopback port that refuses at once.
        private_file::write(runTask(AppPaths::file("config.json")), R"({"backend_url": "http://127.0.0.1:9"})");
        AppConfig::resetForTesting();
        runTask(AppConfig::load());
        toolkit::initBinding(toolkit::HostContext{toolkit::kAbiVersion, &content, &messenger});
        auto base = hub.factory();
        page = new GamePage(nullptr, [base, eval = eval]() -> QCoro::Task<std::unique_ptr<GoEngine>> {
            co_return std::make_unique<JudgedEngine>(co_await base(), eval);
        });
        navigator.setHome(page);
        navigator.resize(1360, 820);
        navigator.show();
        EXPECT_TRUE(waitFor([&] { return c()->engineReady() && !c()->engineStartingNotice(); }));
    }
    ~PageFixture() override
    {
        EXPECT_TRUE(testsupport::closeAllPages(navigator));
        toolkit::initBinding(toolkit::HostContext{toolkit::kAbiVersion, nullptr, nullptr});
    }

    GameController *c() const { return page->controller(); }
    template <typename T = QWidget>
    T *inTop(const char *name) const
    {
        QWidget *top = navigator.topRoute();
        return top ? top->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Waits for the dialog of that name to be the top route.
    bool dialogShown(const char *name)
    {
        return waitFor([&] { return navigator.topRoute() && navigator.topRoute()->objectName() == name; },
                       std::chrono::seconds(10));
    }
    void press(const char *button)
    {
        auto *b = inTop<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString label(const char *name) const
    {
        auto *l = inTop<QLabel>(name);
        return l ? l->text() : QString();
    }
    void clearToasts()
    {
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast")
                navigator.overlay()->remove(entry);
    }
    // The message of the toast on screen, once one shows.
    QString toastText()
    {
        QString text;
        waitFor(
            [&] {
                for (QWidget *entry : navigator.overlay()->entries())
                    if (entry->objectName() == "appToast")
                        text = entry->property("message").toString();
                return !text.isEmpty();
            },
            std::chrono::seconds(5));
        return text;
    }
    void play(Point p)
    {
        ASSERT_TRUE(runTask(c()->humanPlay(p)));
        ASSERT_TRUE(waitFor([&] { return !c()->aiThinking(); }));
    }
    QAbstractButton *modePicker() const { return page->headerBar()->findChild<QAbstractButton *>("mode-picker"); }
    // Chooses a mode as the player does: the picker, then the entry of its menu.
    void chooseMode(const char *label)
    {
        // A menu still closing would take the click (and its entries know the mode of before).
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        ASSERT_TRUE(modePicker()->isEnabled());
        const QPointer<QMenu> before = page->headerBar()->openMenu();
        QTest::mouseClick(modePicker(), Qt::LeftButton);
        QMenu *menu = page->headerBar()->openMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu, before.data());
        ASSERT_EQ(menu->objectName(), "modeMenu");
        for (QAction *a : menu->actions())
            if (a->text() == QString::fromUtf8(label))
                a->trigger();
        menu->close();
    }
    void scriptEval(double winrate, double lead)
    {
        BoardEval e;
        e.blackWinrate = winrate;
        e.blackLead = lead;
        *eval = e;
    }
    // Closes the result dialog and waits for what it started (the record's upload).
    void closeResult()
    {
        ASSERT_TRUE(dialogShown("resultDialog"));
        press("resultClose");
        ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
        ASSERT_TRUE(testsupport::waitForDetachedWork());
    }
    // The games waiting in the offline queue.
    static int queuedGames()
    {
        QFile f(runTask(AppPaths::file("pending_games.jsonl")));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    // The id each record upload carried (0: none, a new record).
    static QList<qint64> uploadIds(const testsupport::StandinBackend &backend)
    {
        QList<qint64> ids;
        for (const testsupport::LoggedRequest &r : backend.log())
            if (r.method == "POST" && r.path == "/api/quorvel/c/games")
                ids.append(r.json().value("id").toInteger(0));
        return ids;
    }

    testsupport::TempHome home;
    QWidget content;
    toolkit::BinaryMessenger messenger;
    toolkit::MethodChannel fileHost{toolkit::file_channel::kName, &messenger};
    testsupport::TestEngineHub hub;
    std::shared_ptr<std::optional<BoardEval>> eval = std::make_shared<std::optional<BoardEval>>();
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    GamePage *page = nullptr;
};

}  // namespace pagetest
