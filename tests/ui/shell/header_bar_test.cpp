// The header bar on the real page: the account button and its menu, the entries that give way to
// the "more" menu as the window narrows, the mode picker.

#include "ui/game/page_fixture.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QWidgetAction>

using namespace pagetest;

namespace {

// Each test gets a fresh fixture, which supplies the page, the navigator, the engine hub and the
// controller through c(). Tests drive the header by mouse, key or action and then read back
// widgets, routes or the controller.
class HeaderBarTest : public PageFixture {};

}  // namespace

TEST_F(HeaderBarTest, TheAccountButtonSignsInAndItsMenuReachesTheAccountDialogs)
{
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount("13800000000", "secret");
    HeaderBar *header = page->headerBar();
    auto *account = header->findChild<QAbstractButton *>("headerAccount");
    ASSERT_TRUE(account->isEnabled());
    EXPECT_EQ(account->toolTip(), "登录");
    QTest::mouseClick(account, Qt::LeftButton);
    ASSERT_TRUE(dialogShown("loginDialog"));
    // The dialog was only opened to prove the click leads there. It is closed unused, and the
    // sign-in below goes straight through the service.
    navigator.popRoute(navigator.topRoute(), false);

    runTask(AuthService::instance().login("13800000000", "secret"));
    // The tooltip doubles as the signed-in mark: it reads "登录" until the header has taken up the
    // account, which may come after login() has finished, hence the wait.
    ASSERT_TRUE(waitFor([&] { return account->toolTip() != "登录"; }));
    // Opens the menu anew for each entry and triggers the entry whose text contains the given
    // part. An ASSERT in here leaves only the lambda, so the test itself goes on, and the dialog
    // check after each call is what stops it.
    auto entry = [&](const char *text) {
        QTest::mouseClick(account, Qt::LeftButton);
        QMenu *menu = header->openMenu();
        ASSERT_NE(menu, nullptr);
        QAction *found = nullptr;
        for (QAction *a : menu->actions())
            if (a->text().contains(QString::fromUtf8(text)))
                found = a;
        ASSERT_NE(found, nullptr) << text;
        found->trigger();
        menu->close();
    };
    entry("密码");  // "修改密码" or "设置密码", as the account has one or not
    ASSERT_TRUE(dialogShown("changePasswordDialog"));
    navigator.popRoute(navigator.topRoute(), false);
    entry("注销账号");
    ASSERT_TRUE(dialogShown("deleteAccountDialog"));
    navigator.popRoute(navigator.topRoute(), false);
    entry("退出登录");
    // Signing out is complete for the header once the button offers "登录" again, the same text the
    // test started from.
    ASSERT_TRUE(waitFor([&] { return account->toolTip() == "登录"; }));
}

// The keyboard in the account menu: the first Down selects the account's own row, drawn by a widget
// of its own, and shows it as selected as every other entry is shown under the keyboard.
TEST_F(HeaderBarTest, TheAccountMenusFirstDownHighlightsTheRowItSelects)
{
    // The test compares a painted pixel with a theme colour, so the look is installed before the
    // menu is opened and drawn.
    theme::installLook();
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount("13800000000", "secret", {{"nickname", "小棋手"}});
    runTask(AuthService::instance().login("13800000000", "secret"));
    HeaderBar *header = page->headerBar();
    auto *account = header->findChild<QAbstractButton *>("headerAccount");
    ASSERT_TRUE(waitFor([&] { return account->toolTip() != "登录"; }));
    QTest::mouseClick(account, Qt::LeftButton);
    QMenu *menu = header->openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    // value(0) gives null for an empty menu and the cast gives null for a plain action, so the one
    // assertion below covers both.
    auto *profile = qobject_cast<QWidgetAction *>(menu->actions().value(0));
    ASSERT_NE(profile, nullptr);
    QWidget *row = profile->defaultWidget();
    const QPoint inside(row->width() - 6, row->height() / 2);  // beside the name, clear of any text
    auto seen = [&] {
        const QImage shot = row->grab().toImage();
        // The grabbed image is in device pixels while the point is in logical ones. At a ratio of
        // 2, a row of 200 by 40 has its point at (194, 20), which is pixel (388, 40).
        return shot.pixelColor(inside * shot.devicePixelRatio());
    };
    // Taken before the key press, so that the colour afterwards can be shown to come from the
    // selection.
    const QColor before = seen();
    QTest::keyClick(menu, Qt::Key_Down);
    // Being the active action and being painted as such are separate matters for a row with its
    // own widget, so both are checked.
    ASSERT_EQ(menu->activeAction(), profile);
    EXPECT_EQ(seen(), theme::color(theme::Role::accentSoft)) << "before: " << before.name().toStdString();
    // Without this, a row that had the accent colour all along would pass the check above.
    EXPECT_NE(before, theme::color(theme::Role::accentSoft));
    // Enter opens what the row names.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dialogShown("profileDialog"));
}

TEST_F(HeaderBarTest, HeaderFollowsTheWidthAndTheModePickerSwitchesModes)
{
    HeaderBar *header = page->headerBar();
    // Visibility is asked relative to the header, so it does not depend on whether the window
    // itself is on screen. A name that is not found counts as not shown.
    auto shown = [&](const char *name) {
        auto *w = header->findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisibleTo(header);
    };
    // Reads the entries in menu order and closes the menu again, so that the next call can open it
    // afresh. If no menu opens, the list is empty and the comparison fails.
    auto moreTexts = [&] {
        QTest::mouseClick(header->findChild<QAbstractButton *>("headerMore"), Qt::LeftButton);
        QStringList texts;
        if (QMenu *menu = header->openMenu()) {
            for (QAction *a : menu->actions())
                texts << a->text();
            menu->close();
        }
        return texts;
    };
    navigator.resize(900, 800);
    // The header gets its width from the layout, so the checks wait until the new width has
    // arrived.
    ASSERT_TRUE(waitFor([&] { return header->width() == 900; }));
    for (const char *name :
         {"headerHistory", "headerOpen", "headerSave", "headerFeedback", "headerAbout", "headerFocus", "headerSound"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("headerMore"));
    // 700 is the narrowest width that keeps the focus and sound buttons. One pixel less, tested
    // next, moves both into the menu.
    navigator.resize(700, 800);
    ASSERT_TRUE(waitFor([&] { return header->width() == 700; }));
    EXPECT_TRUE(shown("headerFocus") && shown("headerSound") && shown("headerMore"));
    EXPECT_FALSE(shown("headerHistory") || shown("headerShortTitle"));
    EXPECT_EQ(moreTexts(), (QStringList{"对局历史", "打开棋谱", "保存棋谱", "意见反馈", "关于栖岚围棋", "检查更新"}));
    navigator.resize(699, 800);
    ASSERT_TRUE(waitFor([&] { return header->width() == 699; }));
    EXPECT_FALSE(shown("headerFocus") || shown("headerSound"));
    EXPECT_TRUE(shown("headerShortTitle"));
    // The two buttons that just left the header come first in the menu, ahead of the entries seen
    // at 700.
    EXPECT_EQ(moreTexts().mid(0, 2), (QStringList{"专注模式（只看棋盘）", "声音与朗读"}));
    navigator.resize(1360, 820);
    ASSERT_TRUE(waitFor([&] { return header->width() == 1360; }));

    // The picker: dimmed while the AI thinks; a choice switches the mode.
    auto *picker = header->findChild<QAbstractButton *>("mode-picker");
    // Unlike the account menu's helper, this one needs the whole label to match. A label that
    // matches nothing triggers nothing, and the wait for the new mode after the call then fails.
    auto choose = [&](const char *label) {
        QTest::mouseClick(picker, Qt::LeftButton);
        QMenu *menu = header->openMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->objectName(), "modeMenu");
        for (QAction *a : menu->actions())
            if (a->text() == QString::fromUtf8(label))
                a->trigger();
        menu->close();
    };
    EXPECT_EQ(picker->text(), "AI 对弈");
    // Set before the colours change, so that the AI's answer is held back and the thinking state
    // lasts long enough to be checked.
    hub.holdGenMove = true;
    toolkit::startDetached(c()->setHumanColor(Stone::white), "换边");  // the AI opens and thinks
    ASSERT_TRUE(waitFor([&] { return c()->aiThinking(); }));
    EXPECT_TRUE(picker->isEnabled());  // a game is always left by another mode, also while the AI thinks
    // The flag is cleared before the held answer is released, so that later moves are not held as
    // well.
    hub.holdGenMove = false;
    hub.current()->releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !c()->aiThinking(); }));

    choose("自由模式");
    ASSERT_TRUE(waitFor([&] { return c()->mode() == GameMode::freePlay; }));
    EXPECT_EQ(picker->text(), "自由模式");

    // Collapsed on purpose: choosing study mode must open the right panel again.
    page->layoutArea()->flags().rightCollapsed = true;
    choose("做题模式");
    ASSERT_TRUE(waitFor([&] { return c()->studyMode(); }));
    EXPECT_FALSE(page->layoutArea()->flags().rightCollapsed);
    // Setup is entered from study mode, so that the last choice has to end both.
    c()->enterSetup();
    ASSERT_TRUE(c()->setupMode());
    choose("AI 对弈");
    // Study is a state beside mode(), so the mode alone would not show that study has ended.
    ASSERT_TRUE(waitFor([&] { return c()->mode() == GameMode::vsAI && !c()->studyMode(); }));
    EXPECT_FALSE(c()->setupMode());
}
