// Pictures of the header, its menus and the game-flow dialogs as a player sees them: the
// application's frame in a real window (run under Xvfb with the xcb platform) with the bundled
// stand-in engine, and the host's file dialog of "打开棋谱". Usage: shell_tour OUTDIR
// (tools/screenshot.sh --shell OUTDIR). Runs in a scratch HOME so that nothing of the user's is
// read or written.

#include "services/account/auth_service.h"
#include "services/config/app_config.h"
#include "services/update/whats_new.h"
#include "support/app_tour.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/game/game_page.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/header_bar.h"
#include "ui/shell/whats_new_dialog.h"

#include "file_channel.h"
#include "qt_dialog_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;
using testsupport::pumpEvents;
using testsupport::waitFor;

namespace {

void settle(int ms = 500)
{
    pumpEvents(std::chrono::milliseconds(ms));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: shell_tour OUTDIR\n");
        return 2;
    }
    testsupport::TempHome home;
    QDir(home.home()).mkpath(".quorvel");
    QFile config(home.home() + "/.quorvel/config.json");
    if (config.open(QIODevice::WriteOnly))
        config.write(R"({"backend_url": "http://127.0.0.1:9"})");
    config.close();
    QApplication app(argc, argv);
    bool configLoaded = false;
    toolkit::startDetached(
        [](bool *done) -> QCoro::Task<> {
            co_await AppConfig::load();
            *done = true;
        }(&configLoaded),
        "config");
    waitFor([&] { return configLoaded; }, 5s);
    testsupport::AppTour tour(argv[1]);
    toolkit::BinaryMessenger messenger;
    GamePage *page = tour.start(&messenger);
    if (!page)
        return 1;
    QMainWindow &window = tour.window();
    window.move(0, 0);
    toolkit::RootNavigator *navigator = toolkit::rootNavigatorKey.currentState();
    GameController *c = page->controller();
    HeaderBar *header = page->headerBar();
    // The window with every popup over it (a menu, a drop-down's list) drawn where it lies, and a
    // margin for a popup that reaches past the window's edge. A grab of the screen would show no
    // popup: the window system composes them apart from the window.
    auto shot = [&](const char *name) {
        settle();
        QPixmap picture(window.size() + QSize(40, 40));
        picture.fill(Qt::black);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, window.grab());
        for (QWidget *popup : QApplication::topLevelWidgets())
            if (popup->isVisible() && popup->windowType() == Qt::Popup)
                painter.drawPixmap(popup->geometry().topLeft() - window.geometry().topLeft(), popup->grab());
        painter.end();
        tour.save(name, picture);
    };
    auto resize = [&](int w, int h) {
        tour.resize(w, h);
        settle(200);
    };
    auto click = [&](const char *name) {
        if (auto *b = header->findChild<QAbstractButton *>(QString::fromLatin1(name)))
            QTest::mouseClick(b, Qt::LeftButton);
    };
    auto closeMenu = [&] {
        if (QMenu *menu = header->openMenu())
            menu->close();
        settle(150);
    };
    auto pop = [&] {
        navigator->pop();
        settle(150);
    };

    waitFor([&] { return c->engineReady() && !c->engineStartingNotice(); });
    shot("01-header-1360");
    click("mode-picker");
    shot("02-mode-menu");
    closeMenu();
    click("headerAbout");
    shot("03-about-menu");
    closeMenu();
    // The narrowest window there is (its minimum size) and a portrait one: the header keeps its
    // own buttons at both (it folds them into 更多 only when narrower than any window can be).
    resize(900, 680);
    shot("04-header-900");
    resize(900, 1100);
    shot("06-header-portrait");
    resize(1100, 720);
    page->showGameSettings();
    shot("08-settings-1100");
    pop();
    resize(1360, 820);
    shot("09-left-column-settings");
    if (auto *rank = page->findChild<QComboBox *>("rankSelector")) {
        rank->showPopup();
        shot("09b-rank-list-open");
        rank->hidePopup();
        settle(150);
    }

    for (Point p : {Point{15, 3}, Point{3, 15}}) {
        const auto before = c->game()->moves().size();
        toolkit::startDetached([](GameController *c, Point p) -> QCoro::Task<> { co_await c->humanPlay(p); }(c, p),
                               "tour");
        waitFor([&] { return c->game()->moves().size() >= before + 2 && !c->aiThinking(); });
    }
    page->confirmResign();
    shot("10-resign");
    pop();
    page->runJudge();
    waitFor([&] { return navigator->routeCount() > 0; });
    shot("11-judge");
    pop();
    page->confirmResign();
    settle(200);
    if (auto *confirm = navigator->topRoute()->findChild<QAbstractButton *>("resignConfirm"))
        QTest::mouseClick(confirm, Qt::LeftButton);
    waitFor([&] { return navigator->topRoute() && navigator->topRoute()->objectName() == "resultDialog"; });
    shot("12-result");
    pop();

    // About, the licences it leads to, and the release notes.
    showAboutQuorvel(page);
    shot("12b-about");
    if (auto *licences = navigator->topRoute()->findChild<QAbstractButton *>("aboutLicences"))
        QTest::mouseClick(licences, Qt::LeftButton);
    shot("12c-licences");
    pop();
    pop();
    toolkit::
        startDetached([](toolkit::RootNavigator *at)
                          -> QCoro::
                              Task<> { co_await at->push(new WhatsNewDialog(*WhatsNew::notesToShow(std::nullopt))); }(navigator),
                      "tour");
    shot("12d-release-notes");
    pop();
    // "打开棋谱": the host's file dialog over the window, a saved game in the documents.
    runner::FileChannel::install(&messenger, std::make_shared<runner::QtDialogBackend>(&window));
    QDir(home.home()).mkpath(QStringLiteral("Documents"));
    QFile saved(home.home() + QStringLiteral("/Documents/对局_2026-03-07-21-05.sgf"));
    if (saved.open(QIODevice::WriteOnly))
        saved.write("(;GM[1]SZ[19];B[pd];W[dp])");
    saved.close();
    page->openGame();
    QFileDialog *chooser = nullptr;
    waitFor([&] {
        chooser = window.findChild<QFileDialog *>();
        return chooser && chooser->isVisible();
    });
    if (chooser) {
        if (auto *details = chooser->findChild<QAbstractButton *>(QStringLiteral("detailModeButton")))
            details->click();  // the list with sizes and dates
        settle(800);
        const QRect frame = window.frameGeometry();
        tour.save("15-open-file-dialog",
                  QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()));
        chooser->reject();
        settle(200);
    }

    // Signed in (against the stand-in backend): the avatar on the account button, and its menu.
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount("13800000000", "secret1",
                       {{"nickname", "小棋手"}, {"avatar", QString::fromUcs4(U"\U0001F43C")}});
    bool signedIn = false;
    toolkit::startDetached(
        [](bool *done) -> QCoro::Task<> {
            co_await AuthService::instance().login(QStringLiteral("13800000000"), QStringLiteral("secret1"));
            co_await AuthService::instance().refreshMe();
            *done = true;
        }(&signedIn),
        "tour");
    waitFor([&] { return signedIn; }, 10s);
    shot("13-header-signed-in");
    click("headerAccount");
    shot("14-account-menu");
    closeMenu();
    // A nickname longer than the menu's row: cut whole, with its "…".
    backend.addAccount("13800000001", "secret1", {{"nickname", "围棋爱好者一号来自很远很远的山那边的小村庄"}});
    signedIn = false;
    toolkit::startDetached(
        [](bool *done) -> QCoro::Task<> {
            co_await AuthService::instance().login(QStringLiteral("13800000001"), QStringLiteral("secret1"));
            co_await AuthService::instance().refreshMe();
            *done = true;
        }(&signedIn),
        "tour");
    waitFor([&] { return signedIn; }, 10s);
    click("headerAccount");
    shot("14b-account-menu-long-nickname");
    closeMenu();
    return 0;
}
