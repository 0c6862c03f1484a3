// Where the keyboard is after something changes in a dialog: a form's failure, a dialog closed that
// a menu's own button opened, a question opened, a page of rows loaded, a reload, a rebuilt view.
// The focus is always on a control the player sees whole, marked (a field by its outline, every
// other control by the kit's ring), inside the dialog's card.
#include "services/account/auth_service.h"
#include "services/records/game_record_service.h"
#include "support/focus_marks.h"
#include "support/navigator_dialogs.h"
#include "toolkit/tasks.h"
#include "ui/account/birthday_picker.h"
#include "ui/account/change_password_dialog.h"
#include "ui/account/delete_account_dialog.h"
#include "ui/account/login_dialog.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/cloud/game_history_list.h"
#include "ui/game/flow_dialog.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/style_sheet.h"
#include "ui/shell/status_banner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testsupport::pumpEvents;
using testsupport::runTask;
using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {

const QString kAuth = "/api/quorvel/c/auth/";

QCoro::Task<> ignore(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}
template <typename T>
QCoro::Task<> ignoreAny(QCoro::Task<T> shown)
{
    co_await std::move(shown);
}

QString describe(const QWidget *w)
{
    return w ? QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
             : QStringLiteral("nothing");
}

struct KeyboardPlace : testsupport::NavigatorDialogs {
    KeyboardPlace()
    {
        theme::installLook();  // the focus ring and the keyboard's rules, as the application has them
        navigator.activateWindow();
        waitFor([&] { return navigator.isActiveWindow(); });
        // The keyboard moves the focus from now on (the ring shows).
        QTest::keyClick(&navigator, Qt::Key_Tab);
    }
    ~KeyboardPlace() override
    {
        while (navigator.routeCount() > 0)
            navigator.pop();
        pumpEvents(20ms);
        running.clear();
    }
    void TestBody() override {}  // made by the tests below, one for each case

    // Opens a route and waits until `depth` routes are open; the top one.
    QWidget *open(QCoro::Task<> shown, int depth = 1)
    {
        running.push_back(std::move(shown));
        waitFor([&] { return navigator.routeCount() == depth; });
        pumpEvents(50ms);
        return navigator.topRoute();
    }
    // Types `text` into the top route's field `name`, which keeps the focus.
    QLineEdit *type(const char *name, const QString &text)
    {
        auto *field = named<QLineEdit>(name);
        if (!field)
            return nullptr;
        field->setFocus(Qt::TabFocusReason);
        // Keys for what a keyboard types as such; Chinese comes through the input method.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(field, text);
        else
            field->insert(text);
        return field;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &navigator, k, modifiers);
    }
    // The form's red line shows, its submit over.
    bool errorShown() const
    {
        const auto *line = named<QLabel>("errorLine");
        return line && line->isVisible();
    }
    // The history over `records` uploaded records, its first page in.
    GameHistoryDialog *history(int records)
    {
        signIn();
        for (int moves = 100; moves < 100 + records; ++moves) {
            GameRecordUpload record;
            record.boardSize = 19;
            record.moveCount = moves;
            record.humanColor = "black";
            record.sgf = "(;GM[1]SZ[19])";
            runTask(GameRecordService::instance().upload(record));
        }
        open(ignoreAny(showGameHistoryDialog(navigator.home(), [](qint64) {})));
        waitFor([&] { return top<GameHistoryDialog>() && !top<GameHistoryDialog>()->loading(); });
        return top<GameHistoryDialog>();
    }

    std::vector<QCoro::Task<>> running;
};

// What is wrong with where the keyboard is, or nothing: `expected` has the focus, lies wholly in
// sight (no parent cuts it), shows its mark, and its ring lies whole inside the dialog's card.
std::optional<QString> placeProblem(QWidget *expected, QWidget *window, QWidget *card)
{
    QWidget *focused = QApplication::focusWidget();
    if (!expected)
        return QStringLiteral("no control expected; the focus is on ") + describe(focused);
    if (focused != expected)
        return QStringLiteral("the focus is on ") + describe(focused) + QStringLiteral(", not on ")
               + describe(expected);
    if (!expected->isVisible())
        return describe(expected) + QStringLiteral(" is hidden");
    // A list's focused control is a part of it; another control is the whole widget.
    QRect shown = expected->rect();
    if (const QVariant part = expected->property("focusRingPart"); part.isValid())
        shown = part.toRect();
    if (shown.isEmpty())
        return QStringLiteral("the keyboard's control in ") + describe(expected) + QStringLiteral(" is out of sight");
    QRect visible = QRect(expected->mapTo(window, shown.topLeft()), shown.size());
    const QRect whole = visible;
    for (QWidget *w = expected->parentWidget(); w && w != window; w = w->parentWidget())
        visible &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    if (visible != whole)
        return describe(expected) + QStringLiteral(" is cut by a parent (a scrolled part out of sight)");
    if (testsupport::typedInto(expected))
        return testsupport::showsFocusOutline(expected)
                   ? std::nullopt
                   : std::optional(QStringLiteral("no outline on ") + describe(expected));
    if (focus_ring::ringedControl() != expected)
        return QStringLiteral("no ring on ") + describe(expected);
    const QRect ring = focus_ring::ringGeometry();
    const QRect cardRect(card->mapTo(window, QPoint(0, 0)), card->size());
    if (!ring.contains(whole) || !cardRect.contains(ring))
        return QStringLiteral("the ring of ") + describe(expected) + QStringLiteral(" is not whole inside the card");
    return std::nullopt;
}

// One change in a dialog: `run` opens the dialog, makes the change and answers the control the
// keyboard should be on then.
struct PlaceCase {
    const char *name;
    std::function<QWidget *(KeyboardPlace &)> run;
};

const PlaceCase kCases[] = {
    // A form that fails: the field at fault, or the one that was being typed in.
    {"登录 by code, the code empty, 登录 pressed by the keyboard",
     [](KeyboardPlace &t) -> QWidget * {
         t.open(ignoreAny(showLoginDialog(t.navigator.home())));
         t.named<QTabBar>("loginTabs")->setCurrentIndex(1);
         t.type("loginAccount", "13800000000");
         auto *submit = t.named<QPushButton>("loginSubmit");
         submit->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Return);
         waitFor([&] { return t.errorShown(); });
         return t.named<QLineEdit>("loginCode");
     }},
    {"登录 with a wrong password, Enter in the password",
     [](KeyboardPlace &t) -> QWidget * {
         t.open(ignoreAny(showLoginDialog(t.navigator.home())));
         t.type("loginAccount", "player@example.com");
         t.type("loginPassword", "wrong12");
         t.key(Qt::Key_Return);
         waitFor([&] { return t.errorShown(); });
         return t.named<QLineEdit>("loginPassword");
     }},
    {"登录 after a network error, Enter in the account",
     [](KeyboardPlace &t) -> QWidget * {
         t.backend.script("POST", kAuth + "login", {{"status", 503}});
         t.open(ignoreAny(showLoginDialog(t.navigator.home())));
         t.type("loginPassword", "secret1");
         t.type("loginAccount", "player@example.com");
         t.key(Qt::Key_Return);
         waitFor([&] { return t.errorShown(); });
         return t.named<QLineEdit>("loginAccount");
     }},
    {"修改密码 with two different new passwords",
     [](KeyboardPlace &t) -> QWidget * {
         t.signIn();
         t.open(ignoreAny(showChangePasswordDialog(t.navigator.home())));
         t.type("passwordOld", "secret1");
         t.type("passwordNew", "abcdef");
         t.type("passwordRepeat", "abcdeg");
         t.key(Qt::Key_Return);
         waitFor([&] { return t.errorShown(); });
         return t.named<QLineEdit>("passwordRepeat");
     }},
    {"修改密码 with a wrong old password, Enter in the new one",
     [](KeyboardPlace &t) -> QWidget * {
         t.signIn();
         t.open(ignoreAny(showChangePasswordDialog(t.navigator.home())));
         t.type("passwordOld", "nothis");
         t.type("passwordRepeat", "abcdef");
         t.type("passwordNew", "abcdef");
         t.key(Qt::Key_Return);
         waitFor([&] { return t.errorShown(); });
         return t.named<QLineEdit>("passwordNew");
     }},
    {"注销账号 with a wrong password",
     [](KeyboardPlace &t) -> QWidget * {
         t.signIn();
         t.open(ignoreAny(showDeleteAccountDialog(t.navigator.home())));
         t.type("deletePassword", "nothis");
         t.type("deleteConfirmation", "注销");
         t.key(Qt::Key_Return);
         waitFor([&] { return t.errorShown(); });
         return t.named<QLineEdit>("deleteConfirmation");
     }},
    // A dialog opened by a button inside a menu (a row the menu draws as a widget) and closed.
    {"a dialog opened from a menu's own button, closed by Escape",
     [](KeyboardPlace &t) -> QWidget * {
         auto *opener = new QPushButton("账号", t.navigator.home());
         opener->show();
         opener->setFocus(Qt::TabFocusReason);
         auto *menu = new QMenu(opener);
         auto *entry = new QWidgetAction(menu);
         auto *row = new QPushButton("个人资料");
         row->setObjectName("menuRow");
         entry->setDefaultWidget(row);
         menu->addAction(entry);
         QObject::connect(row, &QPushButton::clicked, menu, [&t, menu] {
             auto *dialog = new QWidget;
             auto *column = new QVBoxLayout(dialog);
             column->addWidget(new QPushButton("保存", dialog));
             t.running.push_back(ignore(t.navigator.push(dialog)));
             menu->close();
         });
         menu->popup(opener->mapToGlobal(QPoint(0, opener->height())));
         waitFor([&] { return menu->isVisible(); });
         row->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Space);
         waitFor([&] { return t.navigator.routeCount() == 1; });
         pumpEvents(50ms);
         // The window is active again once the menu is gone, as a window manager makes it.
         t.navigator.activateWindow();
         waitFor([&] { return t.navigator.isActiveWindow(); });
         t.key(Qt::Key_Escape);
         waitFor([&] { return t.navigator.routeCount() == 0; });
         pumpEvents(50ms);
         return opener;
     }},
    // A question opens on its safe answer; another route without a field on its first control.
    {"删除这局？ opens on 取消",
     [](KeyboardPlace &t) -> QWidget * {
         t.open(ignoreAny(kit::confirm(t.navigator.home(), "删除这局？", "删除后云端不再保留这局棋谱。", "取消", "删除",
                                       true)));
         return t.named<QPushButton>("confirmCancel");
     }},
    {"确认认输？ opens on 再想想",
     [](KeyboardPlace &t) -> QWidget * {
         auto *dialog = new FlowDialog("确认认输？");
         dialog->addText("认输后本局立即结束，判对方获胜。");
         QPushButton *safe = dialog->addButton("再想想", FlowDialog::ButtonStyle::text, false, "resignCancel");
         dialog->addButton("认输", FlowDialog::ButtonStyle::filledRed, true, "resignConfirm");
         t.open(ignore(FlowDialog::run(t.navigator.home(), dialog)));
         return safe;
     }},
    {"终局 with a control above its buttons opens on 关闭",
     [](KeyboardPlace &t) -> QWidget * {
         auto *dialog = new FlowDialog("终局", Icon::trophy);
         dialog->addText("黑棋 胜 3.5 目", 18, true);
         dialog->content()->addWidget(new QPushButton("去登录"));
         QPushButton *close = dialog->addButton("关闭", FlowDialog::ButtonStyle::text, "close", "resultClose");
         dialog->addButton("再来一局", FlowDialog::ButtonStyle::filledGreen, "again", "resultAgain");
         t.open(ignore(FlowDialog::run(t.navigator.home(), dialog)));
         return close;
     }},
    // 对局历史: 加载更多 reached, a page loaded, the rows reloaded.
    {"对局历史: Tab from the last row reaches 加载更多 in sight",
     [](KeyboardPlace &t) -> QWidget * {
         GameHistoryDialog *history = t.history(22);
         history->list()->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_End);
         for (int i = 0; i < 4 && QApplication::focusWidget() == history->list(); ++i)
             t.key(Qt::Key_Tab);
         pumpEvents(50ms);
         return history->findChild<QPushButton *>("historyMore");
     }},
    {"对局历史: 加载更多 by Enter goes on to the first new row",
     [](KeyboardPlace &t) -> QWidget * {
         GameHistoryDialog *history = t.history(22);
         auto *more = history->findChild<QPushButton *>("historyMore");
         more->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Return);
         waitFor([&] { return history->items().size() == 22; });
         pumpEvents(50ms);
         RowListView *list = history->list();
         if (list->stopRow().row() != 20 || list->stopControl() != GameHistoryRowDelegate::open)
             return more;  // not the first new row's own control
         return list;
     }},
    {"对局历史: after a change in 分享 the reload goes back to that record's 分享",
     [](KeyboardPlace &t) -> QWidget * {
         GameHistoryDialog *history = t.history(3);
         RowListView *list = history->list();
         list->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Down);
         while (list->stopControl() != GameHistoryRowDelegate::share)
             t.key(Qt::Key_Tab);
         const qint64 shared = history->items()[1].id;
         t.key(Qt::Key_Return);
         waitFor([&] { return t.navigator.routeCount() == 2; });
         auto *toggle = t.named<QAbstractButton>("shareSwitch");
         toggle->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Space);
         waitFor([&] { return toggle->isChecked() && toggle->isEnabled(); }, 3s);
         pumpEvents(300ms);
         t.key(Qt::Key_Escape);
         waitFor([&] { return t.navigator.routeCount() == 1 && !history->loading(); });
         pumpEvents(100ms);
         const int row = int(std::find_if(history->items().cbegin(), history->items().cend(),
                                          [shared](const GameRecordSummary &r) { return r.id == shared; })
                             - history->items().cbegin());
         if (list->stopRow().row() != row || list->stopControl() != GameHistoryRowDelegate::share)
             return history;  // not that record's 分享
         return list;
     }},
    // 选择生日: a view rebuilt keeps the keyboard on the same control, or on the new view's choice.
    {"选择生日: Enter on 年 goes to the chosen year",
     [](KeyboardPlace &t) -> QWidget * {
         t.open(ignoreAny(showBirthdayPicker(t.navigator.home(), QDate(1920, 1, 1), QDate(2000, 6, 15),
                                             QDate::currentDate())));
         t.named<QPushButton>("birthdayYear")->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Return);
         return t.named<QWidget>("year2000");
     }},
    {"选择生日: Enter on ‹ stays on ‹",
     [](KeyboardPlace &t) -> QWidget * {
         t.open(ignoreAny(showBirthdayPicker(t.navigator.home(), QDate(1920, 1, 1), QDate(2000, 6, 15),
                                             QDate::currentDate())));
         t.named<QWidget>("birthdayMonthPrevious")->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Return);
         return t.named<QWidget>("birthdayMonthPrevious");
     }},
    {"选择生日: a month picked by Enter goes to the chosen day",
     [](KeyboardPlace &t) -> QWidget * {
         t.open(ignoreAny(showBirthdayPicker(t.navigator.home(), QDate(1920, 1, 1), QDate(2000, 6, 15),
                                             QDate::currentDate())));
         t.named<QPushButton>("birthdayMonth")->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Return);
         t.named<QWidget>("month6")->setFocus(Qt::TabFocusReason);
         t.key(Qt::Key_Return);
         return t.named<QWidget>("day15");
     }},
};

}  // namespace

TEST(KeyboardPlaceTable, AfterEveryChangeTheFocusIsOnAVisibleRingedControl)
{
    for (const PlaceCase &c : kCases) {
        SCOPED_TRACE(c.name);
        KeyboardPlace t;
        QWidget *expected = c.run(t);
        pumpEvents(100ms);  // the card placed again for what the change showed (a red line)
        QWidget *card = t.navigator.topRoute() ? t.navigator.topRoute() : static_cast<QWidget *>(&t.navigator);
        const std::optional<QString> problem = placeProblem(expected, t.navigator.window(), card);
        EXPECT_FALSE(problem) << c.name << ": " << problem.value_or(QString()).toStdString();
    }
}

// The picker's days are one stop of Tab, in the screen's order (the title row, the month's ‹ 年 月
// ›, the days, then 取消 and 确定); the arrows move by a day and by a week.
TEST(KeyboardPlaceTable, TheBirthdayPickerTabsInTheScreensOrderAndMovesByDayAndWeek)
{
    KeyboardPlace t;
    t.open(ignoreAny(showBirthdayPicker(t.navigator.home(), QDate(1920, 1, 1), QDate(2000, 6, 15),
                                        QDate::currentDate())));
    t.named<QWidget>("birthdayClose")->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 9; ++i) {
        t.key(Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order.join(' '), "birthdayMonthPrevious birthdayYear birthdayMonth birthdayMonthNext day15 "
                               "birthdayCancel birthdayOk birthdayClose birthdayMonthPrevious");
    t.named<QWidget>("day15")->setFocus(Qt::TabFocusReason);
    const std::pair<Qt::Key, const char *> moves[] = {{Qt::Key_Down, "day22"},
                                                      {Qt::Key_Right, "day23"},
                                                      {Qt::Key_Up, "day16"},
                                                      {Qt::Key_Left, "day15"}};
    for (const auto &[k, to] : moves) {
        t.key(k);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), to);
    }
}

// The status banner's notice is a stop of Tab in two parts: the notice (Enter opens it) and its ✕.
TEST(KeyboardPlaceBanner, TheNoticeAndItsCloseAreReachedAndPressedByKeyboard)
{
    theme::installLook();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton("模式");
    column->addWidget(before);
    auto *banner = new StatusBanner;
    column->addWidget(banner);
    auto *after = new QPushButton("消息");
    column->addWidget(after);
    window.resize(900, 200);
    window.show();
    window.activateWindow();
    waitFor([&] { return window.isActiveWindow(); });
    int opened = 0;
    int closed = 0;
    banner->onNoticeTap = [&] { ++opened; };
    banner->onNoticeClose = [&] {
        ++closed;
        banner->setLook(BannerLook{});
    };
    BannerLook notice;
    notice.text = "新版本上线: 更快的分析";
    notice.notice = true;
    banner->setLook(notice, 1);
    before->setFocus(Qt::TabFocusReason);

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), banner);
    EXPECT_EQ(focus_ring::ringedControl(), banner);
    const QRect noticeRing = focus_ring::ringGeometry();
    EXPECT_TRUE(window.rect().contains(noticeRing));
    QTest::keyClick(banner, Qt::Key_Return);
    EXPECT_EQ(opened, 1);

    QTest::keyClick(banner, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), banner);
    const QRect closeRing = focus_ring::ringGeometry();
    EXPECT_NE(closeRing, noticeRing);
    EXPECT_GT(closeRing.left(), noticeRing.right());  // the ✕ at the banner's end
    EXPECT_TRUE(window.rect().contains(closeRing));
    QTest::keyClick(banner, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus_ring::ringGeometry(), noticeRing);
    QTest::keyClick(banner, Qt::Key_Tab);
    QTest::keyClick(banner, Qt::Key_Space);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened, 1);
    // The notice gone, the banner is no stop and the keyboard is on the next control.
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(banner->focusPolicy(), Qt::NoFocus);
}
