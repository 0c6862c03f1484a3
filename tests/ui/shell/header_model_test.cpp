// The header's width steps, the mode picker's rules and the account button's texts.

#include "ui/shell/header_model.h"

#include <gtest/gtest.h>

using namespace header;

// Checks stepsFor() as a plain function of the width, with no widget involved.
TEST(HeaderSteps, ItemsAppearAtTheirWidths)
{
    // The flags expected at one width. The compact and medium flags are not listed, as they follow
    // from the width in the loop.
    struct Row {
        int width;
        bool fullTitle, focus, sound, history, more;
    };
    // The rows sit on both sides of each limit, 699 and 700, then 899 and 900, with one width well
    // below and one well above.
    const Row rows[] = {
        {420, false, false, false, false, true}, {699, false, false, false, false, true},
        {700, true, true, true, false, true},    {899, true, true, true, false, true},
        {900, true, true, true, true, false},    {1600, true, true, true, true, false},
    };
    for (const Row &r : rows) {
        const Steps s = stepsFor(r.width);
        SCOPED_TRACE(r.width);
        EXPECT_EQ(s.fullTitle, r.fullTitle);
        EXPECT_EQ(s.focusToggle, r.focus);
        EXPECT_EQ(s.sound, r.sound);
        EXPECT_EQ(s.history, r.history);
        EXPECT_EQ(s.more, r.more);
        // The two ranges overlap: 699 is both compact and medium, 700 to 899 is medium only, and
        // 900 is neither.
        EXPECT_EQ(s.compact, r.width < 700);
        EXPECT_EQ(s.medium, r.width < 900);
    }
}

TEST(HeaderSteps, TheMoreMenuTakesWhatTheHeaderLeavesOut)
{
    // The order counts, since vectors compare element by element.
    const std::vector<MoreEntry> always{MoreEntry::history,  MoreEntry::openGame, MoreEntry::saveGame,
                                        MoreEntry::feedback, MoreEntry::about,    MoreEntry::checkUpdate};
    EXPECT_EQ(moreEntries(700), always);
    // Below 700 the two entries go in front and the rest keep their order, eight in all.
    std::vector<MoreEntry> narrow{MoreEntry::focusToggle, MoreEntry::sound};
    narrow.insert(narrow.end(), always.begin(), always.end());
    EXPECT_EQ(moreEntries(699), narrow);
    // The second argument is whether focus mode is on, and it turns the entry into the way out.
    EXPECT_EQ(moreEntryText(MoreEntry::focusToggle, false), "专注模式（只看棋盘）");
    EXPECT_EQ(moreEntryText(MoreEntry::focusToggle, true), "退出专注模式");
    EXPECT_EQ(moreEntryText(MoreEntry::sound, false), "声音与朗读");
    EXPECT_EQ(moreEntryText(MoreEntry::about, false), "关于栖岚围棋");
}

TEST(ModePicker, LabelsAndEnableRule)
{
    // Study wins over the second flag, which only decides between AI play and free play when study
    // is off.
    EXPECT_EQ(currentMode(true, true), Mode::study);
    EXPECT_EQ(currentMode(false, true), Mode::vsAI);
    EXPECT_EQ(currentMode(false, false), Mode::freePlay);
    EXPECT_EQ(modeLabel(Mode::vsAI), "AI 对弈");
    EXPECT_EQ(modeLabel(Mode::freePlay), "自由模式");
    EXPECT_EQ(modeLabel(Mode::study), "做题模式");
    EXPECT_EQ(modeShortLabel(Mode::vsAI), "对弈");
    EXPECT_EQ(modeShortLabel(Mode::freePlay), "自由");
    EXPECT_EQ(modeShortLabel(Mode::study), "做题");
    EXPECT_EQ(modeEntries(), (std::vector<Mode>{Mode::vsAI, Mode::freePlay, Mode::study}));

    // An engine that cannot start, or is starting, leaves the picker open: free play and study need
    // no engine.
    EXPECT_TRUE(modePickerEnabled({}));
    // Either state alone is enough to close the picker; the fields not named keep their defaults.
    for (PickerState busy : {PickerState{.reviewing = true}, PickerState{.analysing = true}})
        EXPECT_FALSE(modePickerEnabled(busy));
}

TEST(AccountTexts, NamesFallBackAndPasswordEntryFollowsTheAccount)
{
    EXPECT_EQ(accountTooltip(std::nullopt), "账号");
    // A name that is present but empty is treated like no name at all.
    EXPECT_EQ(accountTooltip(QString()), "账号");
    EXPECT_EQ(accountTooltip(QStringLiteral("小明")), "小明");
    // The menu has a fallback of its own, different from the tooltip's.
    EXPECT_EQ(accountMenuName(std::nullopt), "棋友");
    EXPECT_EQ(accountMenuName(QStringLiteral("小明")), "小明");
    // The flag says whether the account already has a password: without one it is set, with one it
    // is changed.
    EXPECT_EQ(passwordEntryText(false), "设置密码");
    EXPECT_EQ(passwordEntryText(true), "修改密码");
}
