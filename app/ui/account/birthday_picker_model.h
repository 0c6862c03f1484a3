#pragma once
// The birthday picker's state and rules without any widget: which month, year page and month
// panel are shown, which cells and arrows are usable, and the clamp that keeps the shown month
// and the selected date inside [first, last] whichever way the user went.

#include <QDate>

#include <optional>

class BirthdayPickerModel {
public:
    enum class View { day, year, month };

    // `initial` is raised to `first` or lowered to `last` when outside; `today` marks the cells.
    BirthdayPickerModel(QDate first, QDate initial, QDate last, QDate today);

    QDate first() const { return first_; }
    QDate last() const { return last_; }
    QDate today() const { return today_; }
    int year() const { return year_; }
    int month() const { return month_; }
    std::optional<QDate> selected() const { return selected_; }
    View view() const { return view_; }
    int yearPageStart() const { return yearPageStart_; }

    // The first year of the twelve-year page holding `year`, pages aligned to first's year.
    int pageStartFor(int year) const;

    // --- day view ---
    // Blank cells before the 1st (the week starts on Sunday).
    int leadingBlanks() const;
    // The day number of one of the 42 cells, or 0 for an empty cell.
    int dayInCell(int cell) const;
    bool dayUsable(int day) const;
    bool canGoPreviousMonth() const;
    bool canGoNextMonth() const;
    void previousMonth();
    void nextMonth();
    void selectDay(int day);

    // --- year view ---
    bool yearUsable(int year) const;
    bool canGoPreviousYearPage() const;
    bool canGoNextYearPage() const;
    void previousYearPage();
    void nextYearPage();
    void pickYear(int year);  // then the month view

    // --- month view ---
    bool monthUsable(int month) const;
    bool canGoPreviousYear() const;
    bool canGoNextYear() const;
    void previousYear();
    void nextYear();
    void pickMonth(int month);  // then the day view

    // The year and month buttons open their views; going back to the days ("返回") brings a shown
    // month that lies wholly outside the range back into it, with the selected date.
    void showView(View view);

private:
    void clampToRange();

    QDate first_;
    QDate last_;
    QDate today_;
    int year_ = 0;
    int month_ = 1;
    std::optional<QDate> selected_;
    View view_ = View::day;
    int yearPageStart_ = 0;
};
