// The birthday picker's rules without widgets: the grid, the pages, the usable cells and arrows
// and the clamp that keeps the shown month and the selected date inside the range.
#include "ui/account/birthday_picker_model.h"

#include <gtest/gtest.h>

using View = BirthdayPickerModel::View;

namespace {

const QDate kFirst(1920, 1, 1);
const QDate kToday(2026, 5, 20);

BirthdayPickerModel picker(QDate initial)
{
    return BirthdayPickerModel(kFirst, initial, kToday, kToday);
}

}  // namespace

TEST(BirthdayPicker, OpensOnTheInitialMonthWithItsGrid)
{
    const BirthdayPickerModel m = picker(QDate(2015, 1, 1));
    EXPECT_EQ(m.year(), 2015);
    EXPECT_EQ(m.month(), 1);
    EXPECT_EQ(m.selected(), QDate(2015, 1, 1));
    EXPECT_EQ(m.view(), View::day);
    // January 2015 starts on a Thursday: four blanks.
    EXPECT_EQ(m.leadingBlanks(), 4);
    EXPECT_EQ(m.dayInCell(3), 0);
    EXPECT_EQ(m.dayInCell(4), 1);
    EXPECT_EQ(m.dayInCell(34), 31);
    EXPECT_EQ(m.dayInCell(35), 0);
    EXPECT_EQ(m.yearPageStart(), 2004);

    struct Case {
        QDate month;
        int blanks;
    };
    // A month starting on Sunday has no blanks, one starting on Saturday six.
    for (Case c : {Case{{2015, 2, 1}, 0}, Case{{2015, 8, 1}, 6}, Case{{2015, 3, 1}, 0}})
        EXPECT_EQ(picker(c.month).leadingBlanks(), c.blanks) << c.month.toString().toStdString();

    EXPECT_EQ(picker(QDate(2030, 1, 1)).selected(), kToday);
    EXPECT_EQ(picker(QDate(1900, 6, 1)).selected(), kFirst);
}

TEST(BirthdayPicker, PagesAlignToTheFirstYear)
{
    const BirthdayPickerModel m = picker(QDate(2015, 1, 1));
    struct Case {
        int year, start;
    };
    for (Case c : {Case{1920, 1920}, Case{1931, 1920}, Case{1932, 1932}, Case{2015, 2004}, Case{2026, 2016},
                   Case{2027, 2016}, Case{2028, 2028}})
        EXPECT_EQ(m.pageStartFor(c.year), c.start) << c.year;
}

TEST(BirthdayPicker, ArrowsStopAtTheRange)
{
    BirthdayPickerModel jan1920 = picker(QDate(1920, 1, 15));
    EXPECT_FALSE(jan1920.canGoPreviousMonth());
    EXPECT_TRUE(jan1920.canGoNextMonth());
    jan1920.previousMonth();
    EXPECT_EQ(jan1920.month(), 1);

    BirthdayPickerModel now = picker(kToday);
    EXPECT_FALSE(now.canGoNextMonth());
    EXPECT_TRUE(now.canGoPreviousMonth());
    now.previousMonth();
    EXPECT_EQ(now.month(), 4);
    EXPECT_EQ(now.selected(), kToday);  // arrows never move the selection
    EXPECT_FALSE(now.dayUsable(0));
    now.nextMonth();
    EXPECT_TRUE(now.dayUsable(20));
    EXPECT_FALSE(now.dayUsable(21));

    // Crossing a year end.
    BirthdayPickerModel jan = picker(QDate(2015, 1, 10));
    jan.previousMonth();
    EXPECT_EQ(jan.year(), 2014);
    EXPECT_EQ(jan.month(), 12);

    // The year page holding today: later years faded, no next page.
    now.showView(View::year);
    EXPECT_EQ(now.yearPageStart(), 2016);
    EXPECT_FALSE(now.canGoNextYearPage());
    EXPECT_TRUE(now.yearUsable(2026));
    EXPECT_FALSE(now.yearUsable(2027));
    now.previousYearPage();
    EXPECT_EQ(now.yearPageStart(), 2004);
    BirthdayPickerModel early = picker(QDate(1925, 1, 1));
    EXPECT_FALSE(early.canGoPreviousYearPage());
    EXPECT_FALSE(early.yearUsable(1919));

    // The month panel of this year: later months faded, no next year.
    EXPECT_TRUE(now.monthUsable(5));
    EXPECT_FALSE(now.monthUsable(6));
    EXPECT_FALSE(now.canGoNextYear());
}

TEST(BirthdayPicker, PickingKeepsTheDayWithinTheMonthAndTheRange)
{
    struct Case {
        QDate initial;
        int year, month;  // picked in the year, then the month view
        QDate selected;
    };
    const Case cases[] = {
        {{2015, 3, 31}, 2016, 2, {2016, 2, 29}},  // leap year
        {{2015, 3, 31}, 2015, 2, {2015, 2, 28}}, {{2015, 3, 31}, 2015, 4, {2015, 4, 30}},
        {{2015, 3, 10}, 1990, 7, {1990, 7, 10}}, {{2015, 3, 25}, 2026, 5, {2026, 5, 20}},  // lowered to today
    };
    for (const Case &c : cases) {
        BirthdayPickerModel m = picker(c.initial);
        m.showView(View::year);
        m.pickYear(c.year);
        EXPECT_EQ(m.view(), View::month);
        m.pickMonth(c.month);
        EXPECT_EQ(m.view(), View::day);
        EXPECT_EQ(m.selected(), c.selected) << c.initial.toString().toStdString();
        EXPECT_EQ(m.year(), c.selected.year());
        EXPECT_EQ(m.month(), c.selected.month());
    }
}

TEST(BirthdayPicker, PickingTheCurrentYearFromALaterMonthShowsTheCurrentMonth)
{
    BirthdayPickerModel m = picker(QDate(2015, 11, 25));
    m.showView(View::year);
    m.pickYear(2026);
    EXPECT_EQ(m.year(), 2026);
    EXPECT_EQ(m.month(), 5);
    EXPECT_EQ(m.selected(), kToday);  // 25 May would lie after today
    // Faded cells cannot be picked.
    m.pickMonth(9);
    EXPECT_EQ(m.view(), View::month);
    EXPECT_EQ(m.month(), 5);
}

TEST(BirthdayPicker, GoingBackNeverShowsAMonthWhollyInTheFuture)
{
    // December 2025, then the month panel's next-year arrow, then "返回".
    BirthdayPickerModel m = picker(QDate(2025, 12, 3));
    m.showView(View::month);
    m.nextYear();
    EXPECT_EQ(m.year(), 2026);
    EXPECT_FALSE(m.monthUsable(12));
    m.showView(View::day);
    EXPECT_EQ(m.year(), 2026);
    EXPECT_EQ(m.month(), 5);
    EXPECT_EQ(m.selected(), QDate(2026, 5, 3));

    // A shown month inside the range stays as it is, and so does the selection.
    BirthdayPickerModel inside = picker(QDate(2015, 6, 3));
    inside.showView(View::month);
    inside.previousYear();
    inside.showView(View::day);
    EXPECT_EQ(inside.year(), 2014);
    EXPECT_EQ(inside.month(), 6);
    EXPECT_EQ(inside.selected(), QDate(2015, 6, 3));
}
