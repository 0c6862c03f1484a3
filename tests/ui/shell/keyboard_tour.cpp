// Pictures of the keyboard's walk as a player sees it: the application's frame in a real window
// (run under Xvfb with the xcb platform) with the bundled stand-in engine and the stand-in
// backend; one picture at each stop of Tab on the game page (once the chat holds a message, and in
// portrait), then in every dialog the header and the page open, each walked until the focus comes
// round again. The account is signed in with game records, so that 对局历史 and 分享 have rows.
// Then where the keyboard goes when something changes, a picture after each key: forms that fail
// ("kb-fail-*"), 个人资料 opened from the account menu's row and closed ("kb-menu-profile-*"), the
// birthday picker's rebuilt views ("kb-birthday-*"), 对局历史's next page, reload and question
// ("kb-history-*"), the banner's notice ("kb-banner-*") and the result after 认输 ("kb-result-00").
// Usage: keyboard_tour OUTDIR (tools/screenshot.sh --keyboard OUTDIR). Runs in a scratch HOME.

#include "services/account/auth_service.h"
#include "services/config/app_config.h"
#include "services/notices/notice_service.h"
#include "services/records/game_record_service.h"
#include "support/app_tour.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/account/bind_account_dialog.h"
#include "ui/account/birthday_picker.h"
#include "ui/account/change_password_dialog.h"
#include "ui/account/delete_account_dialog.h"
#include "ui/account/login_dialog.h"
#include "ui/account/profile_dialog.h"
#include "ui/chat/chat_session.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/cloud/game_history_list.h"
#include "ui/cloud/game_share_dialog.h"
#include "ui/game/game_page.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/row_list_view.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/feedback_dialog.h"
#include "ui/shell/header_bar.h"
#include "ui/shell/licence_dialog.h"
#include "ui/shell/notice_center_dialog.h"
#include "ui/speech/sound_settings_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace std::chrono_literals;
using testsupport::pumpEvents;
using testsupport::waitFor;

namespace {

QCoro::Task<> awaitAny(QCoro::Task<bool> task)
{
    co_await std::move(task);
}
QCoro::Task<> awaitAny(QCoro::Task<std::optional<GameHistoryPick>> task)
{
    co_await std::move(task);
}
QCoro::Task<> awaitAny(QCoro::Task<QVariant> task)
{
    co_await std::move(task);
}

// The name of a stop for the log: its class and object name (in a list, the row and its control).
QByteArray describe(QWidget *w)
{
    if (!w)
        return "nothing";
    QByteArray name = QByteArray(w->metaObject()->className()) + ' ' + w->objectName().toUtf8();
    if (const auto *list = qobject_cast<RowListView *>(w))
        name +=
            " row " + QByteArray::number(list->stopRow().row()) + " control " + QByteArray::number(list->stopControl());
    return name;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: keyboard_tour OUTDIR\n");
        return 2;
    }
    testsupport::TempHome home;
    QDir(home.home()).mkpath(".quorvel");
    QApplication app(argc, argv);
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount("13800000000", "secret1",
                       {{"nickname", "小棋手"}, {"avatar", QString::fromUcs4(U"\U0001F43C")}});
    testsupport::AppTour tour(argv[1]);
    toolkit::BinaryMessenger messenger;
    GamePage *page = tour.start(&messenger);
    if (!page)
        return 1;
    tour.window().move(0, 0);
    toolkit::RootNavigator *navigator = toolkit::rootNavigatorKey.currentState();
    GameController *c = page->controller();
    waitFor([&] { return c->engineReady() && !c->engineStartingNotice(); });
    std::vector<QCoro::Task<>> running;

    // Presses Tab until the focus is back where the walk began (at most `limit` times), a picture
    // of the window at every stop: "NAME-NN".
    auto walk = [&](const char *name, int limit) {
        tour.shot((QByteArray(name) + "-00").constData(), nullptr, 400ms);
        QWidget *first = nullptr;
        for (int i = 1; i <= limit; ++i) {
            QWidget *at = QApplication::focusWidget();
            QTest::keyClick(at ? at : static_cast<QWidget *>(&tour.window()), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            std::printf("%s %02d: %s%s\n", name, i, describe(now).constData(),
                        focus_ring::ringedControl() ? " (ring)" : "");
            if (now && now == first)
                break;
            if (!first)
                first = now;
            tour.shot((QByteArray(name) + '-' + QByteArray::number(i).rightJustified(2, '0')).constData(), nullptr,
                      120ms);
        }
    };
    auto open = [&](QCoro::Task<> shown) {
        const int before = navigator->routeCount();
        running.push_back(std::move(shown));
        waitFor([&] { return navigator->routeCount() > before; }, 10s);
        pumpEvents(600ms);
    };
    auto closeAll = [&] {
        while (navigator->routeCount() > 0)
            navigator->pop();
        pumpEvents(200ms);
    };
    // A key where the focus is, then a picture "NAME" with where the focus went in the log.
    auto press = [&](Qt::Key key, const char *name, std::chrono::milliseconds settle = 300ms) {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : static_cast<QWidget *>(&tour.window()), key);
        tour.shot(name, nullptr, settle);
        std::printf("%s: %s%s\n", name, describe(QApplication::focusWidget()).constData(),
                    focus_ring::ringedControl() ? " (ring)" : "");
    };
    // The keyboard on the top dialog's control `name`, as Tab would put it there.
    auto focusOn = [&](const char *name) {
        QWidget *route = navigator->topRoute();
        QWidget *w = route ? route->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
        if (w)
            w->setFocus(Qt::TabFocusReason);
        return w;
    };
    auto typeInto = [&](const char *name, const QString &text) {
        if (auto *field = qobject_cast<QLineEdit *>(focusOn(name)))
            field->insert(text);  // Chinese too, as the input method gives it
    };

    // The game page, from the header to the last control of the side panels, with a question in
    // the chat; then in portrait, where the bar of the controls lies along the window's foot.
    ChatSession *chat = page->chatSession();
    chat->mutate([chat] {
        chat->messages.append(std::make_shared<TextMessage>(ChatRole::user, QStringLiteral("开局该注意什么？")));
        chat->messages.append(std::make_shared<TextMessage>(ChatRole::assistant, QStringLiteral("先占角，再守边。")));
    });
    page->setFocus(Qt::OtherFocusReason);
    walk("kb-page", 60);
    const QSize wide = tour.window().size();
    tour.window().resize(900, 1000);
    pumpEvents(600ms);
    page->setFocus(Qt::OtherFocusReason);
    walk("kb-portrait", 60);
    tour.window().resize(wide);
    pumpEvents(600ms);

    page->showGameSettings();
    waitFor([&] { return navigator->routeCount() > 0; });
    walk("kb-settings", 40);
    closeAll();
    showAboutQuorvel(page);
    waitFor([&] { return navigator->routeCount() > 0; });
    walk("kb-about", 20);
    closeAll();
    showLicences(page);
    waitFor([&] { return navigator->routeCount() > 0; });
    walk("kb-licence", 10);
    // The arrows and Page Down scroll the texts once they have the focus.
    if (QWidget *texts = navigator->topRoute()->findChild<QWidget *>("licenceTexts")) {
        texts->setFocus(Qt::TabFocusReason);
        QTest::keyClick(texts, Qt::Key_PageDown);
        QTest::keyClick(texts, Qt::Key_Down);
        tour.shot("kb-licence-scrolled", nullptr, 200ms);
    }
    closeAll();
    open(awaitAny(navigator->push(new SoundSettingsDialog(page->sound(), page->tts()))));
    walk("kb-sound", 20);
    closeAll();

    open(awaitAny(showLoginDialog(page)));
    walk("kb-login", 20);
    if (auto *tabs = navigator->topRoute()->findChild<QTabBar *>("loginTabs")) {
        // The code sign-in opened by a click on its tab: the typing starts in the first field.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTest::keyClicks(QApplication::focusWidget(), "13800000000");
        walk("kb-login-code", 20);
        // A submit that fails keeps the keyboard: 登录 with no code puts it into the code field.
        focusOn("loginSubmit");
        press(Qt::Key_Return, "kb-fail-login-code");
        // A wrong password: the focus stays in the field that was being typed in.
        tabs->setCurrentIndex(0);
        typeInto("loginPassword", "wrong12");
        press(Qt::Key_Return, "kb-fail-login-password", 1500ms);
    }
    closeAll();
    open(awaitAny(showBindAccountDialog(page)));
    walk("kb-bind", 12);
    closeAll();

    // Signed in: the profile and the dialogs of the account and the cloud.
    bool signedIn = false;
    toolkit::startDetached(
        [](bool *done) -> QCoro::Task<> {
            co_await AuthService::instance().login(QStringLiteral("13800000000"), QStringLiteral("secret1"));
            co_await AuthService::instance().refreshMe();
            *done = true;
        }(&signedIn),
        "tour");
    waitFor([&] { return signedIn; }, 10s);
    // Records for the history and the share dialog: three games, the last shared with a note. Their
    // rows are stops of their own, each with its 分享 and 删除.
    for (int i = 0; i < 3; ++i) {
        GameRecordUpload record;
        record.boardSize = i == 1 ? 9 : 19;
        record.moveCount = 80 + 31 * i;
        record.humanColor = i % 2 ? QString("white") : QString("black");
        record.aiRankLabel = QStringLiteral("业余3段");
        record.humanWon = i != 1;
        record.sgf = "(;GM[1]SZ[19])";
        const auto id = testsupport::runTask(GameRecordService::instance().upload(record));
        if (i == 2 && id)
            testsupport::runTask(GameRecordService::instance().setVisibility(*id, ShareVisibility::link,
                                                                             "看看这盘的中盘"));
    }
    open(awaitAny(showProfileDialog(page)));
    walk("kb-profile", 40);
    closeAll();
    open(awaitAny(showChangePasswordDialog(page)));
    walk("kb-password", 12);
    typeInto("passwordOld", "secret1");
    typeInto("passwordNew", "abcdef");
    typeInto("passwordRepeat", "abcdeg");
    press(Qt::Key_Return, "kb-fail-password");
    closeAll();
    open(awaitAny(showDeleteAccountDialog(page)));
    typeInto("deletePassword", "wrong12");
    typeInto("deleteConfirmation", "注销");
    press(Qt::Key_Return, "kb-fail-delete", 1500ms);
    closeAll();

    // 个人资料 from the account menu's own row, closed by Escape: the ring is back on the account
    // button the menu was opened from.
    if (auto *account = page->headerBar()->findChild<QAbstractButton *>("headerAccount")) {
        account->setFocus(Qt::TabFocusReason);
        QTest::keyClick(account, Qt::Key_Return);
        pumpEvents(400ms);
        QWidget *menu = QApplication::activePopupWidget();
        if (auto *row = menu ? menu->findChild<QAbstractButton *>("profileEntry") : nullptr) {
            row->setFocus(Qt::TabFocusReason);
            QTest::keyClick(row, Qt::Key_Space);
            waitFor([&] { return navigator->routeCount() > 0; });
            tour.shot("kb-menu-profile-open", nullptr, 600ms);
            press(Qt::Key_Escape, "kb-menu-profile-closed");
        }
        closeAll();
    }

    // 选择生日 from 个人资料: Enter on 年, on the year, on the month; the days one stop the arrows move.
    open(awaitAny(showProfileDialog(page)));
    if (focusOn("profileBirthday")) {
        press(Qt::Key_Return, "kb-birthday-00", 600ms);
        focusOn("birthdayYear");
        tour.shot("kb-birthday-01-year-button", nullptr, 200ms);
        press(Qt::Key_Return, "kb-birthday-02-years");
        press(Qt::Key_Return, "kb-birthday-03-months");
        press(Qt::Key_Return, "kb-birthday-04-days");
        press(Qt::Key_Down, "kb-birthday-05-a-week-on");
        press(Qt::Key_Right, "kb-birthday-06-a-day-on");
        focusOn("birthdayMonthPrevious");
        press(Qt::Key_Return, "kb-birthday-07-previous-month");
        walk("kb-birthday-tab", 14);
    }
    closeAll();
    // Twenty more: 加载更多 under the first page.
    for (int i = 0; i < 20; ++i) {
        GameRecordUpload record;
        record.boardSize = 19;
        record.moveCount = 40 + i;
        record.humanColor = QString("black");
        record.aiRankLabel = QStringLiteral("业余1段");
        record.humanWon = i % 3 != 0;
        record.sgf = "(;GM[1]SZ[19])";
        testsupport::runTask(GameRecordService::instance().upload(record));
    }
    open(awaitAny(showGameHistoryDialog(page, [](qint64) {})));
    walk("kb-history", 20);
    if (auto *list = navigator->topRoute()->findChild<RowListView *>("historyList")) {
        // From the last row on to 加载更多, scrolled into sight; Enter loads the next page.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_End);
        for (int i = 0; i < 4 && QApplication::focusWidget() == list; ++i)
            QTest::keyClick(list, Qt::Key_Tab);
        tour.shot("kb-history-more", nullptr, 300ms);
        std::printf("kb-history-more: %s%s\n", describe(QApplication::focusWidget()).constData(),
                    focus_ring::ringedControl() ? " (ring)" : "");
        press(Qt::Key_Return, "kb-history-page", 1500ms);
        // 分享 of the second row, its link switched on: the reload comes back to that 分享.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Down);
        for (int i = 0; i < 3 && list->stopControl() != GameHistoryRowDelegate::share; ++i)
            QTest::keyClick(list, Qt::Key_Tab);
        press(Qt::Key_Return, "kb-history-share", 800ms);
        focusOn("shareSwitch");
        press(Qt::Key_Space, "kb-history-share-on", 1500ms);
        press(Qt::Key_Escape, "kb-history-reload", 1500ms);
        // Its 删除 asks first, on the safe answer.
        press(Qt::Key_Tab, "kb-history-delete");
        press(Qt::Key_Return, "kb-history-delete-question", 600ms);
    }
    closeAll();
    // 分享 of a private game: Space on the switch turns the link on and keeps the focus there,
    // Tab goes into the note and on out of it.
    const QList<GameRecordSummary> records = testsupport::runTask(GameRecordService::instance().list(0)).items;
    for (const GameRecordSummary &record : records) {
        if (record.visibility != ShareVisibility::ownerOnly)
            continue;
        open(awaitAny(showGameShareDialog(page, record)));
        walk("kb-share", 12);
        if (auto *toggle = navigator->topRoute()->findChild<QAbstractButton *>("shareSwitch")) {
            toggle->setFocus(Qt::TabFocusReason);
            QTest::keyClick(toggle, Qt::Key_Space);
            pumpEvents(1500ms);
            std::printf("kb-share after Space: %s\n", describe(QApplication::focusWidget()).constData());
            tour.shot("kb-share-on", nullptr, 200ms);
            walk("kb-share-on", 12);
        }
        closeAll();
        break;
    }
    open(showFeedbackDialog(page));
    walk("kb-feedback", 20);
    closeAll();
    open(showNoticeCenterDialog(page));
    walk("kb-notices", 12);
    closeAll();

    // A notice on the banner: a stop after the header, the notice and its ✕ each ringed.
    Notice notice;
    notice.id = 901;
    notice.title = QStringLiteral("新版本上线: 更快的分析与新的棋盘");
    notice.showInBanner = true;
    NoticeService::instance().banner.setValue(notice);
    pumpEvents(600ms);
    if (auto *account = page->headerBar()->findChild<QAbstractButton *>("headerAccount")) {
        account->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab, "kb-banner-notice", 600ms);
        press(Qt::Key_Tab, "kb-banner-close");
        press(Qt::Key_Backtab, "kb-banner-notice-again");
        press(Qt::Key_Tab, "kb-banner-close-again");
        press(Qt::Key_Return, "kb-banner-closed", 600ms);
    }

    // The game's own: 认输 in a game under way.
    for (Point p : {Point{15, 3}, Point{3, 15}}) {
        const auto before = c->game()->moves().size();
        toolkit::startDetached([](GameController *c, Point p) -> QCoro::Task<> { co_await c->humanPlay(p); }(c, p),
                               "tour");
        waitFor([&] { return c->game()->moves().size() >= before + 2 && !c->aiThinking(); });
    }
    // A stone on an occupied point: the toast "该点已有子", clear of the board's letters.
    toolkit::startDetached([](GameController *c) -> QCoro::Task<> { co_await c->humanPlay(Point{15, 3}); }(c), "tour");
    tour.shot("toast-occupied", nullptr, 400ms);
    pumpEvents(1800ms);
    page->confirmResign();
    waitFor([&] { return navigator->routeCount() > 0; });
    walk("kb-resign", 10);
    // 认输 by the keyboard: the result opens on 关闭, ringed.
    focusOn("resignConfirm");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    waitFor([&] { return navigator->topRoute() && navigator->topRoute()->findChild<QWidget *>("resultClose"); }, 10s);
    tour.shot("kb-result-00", nullptr, 800ms);
    std::printf("kb-result-00: %s%s\n", describe(QApplication::focusWidget()).constData(),
                focus_ring::ringedControl() ? " (ring)" : "");
    closeAll();
    return 0;
}
