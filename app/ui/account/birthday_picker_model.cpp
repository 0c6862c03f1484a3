#include "ui/account/birthday_picker_model.h"

#include <algorithm>

namespace {

QDate clampDate(QDate date, QDate first, QDate last)
{
    return std::clamp(date, first, last);
}

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

BirthdayPickerModel::BirthdayPickerModel(QDate first, QDate initial, QDate last, QDate today)
    : first_(first), last_(last), today_(today)
{
    selected_ = clampDate(initial, first_, last_);
    year_ = selected_->year();
    month_ = selected_->month();
    yearPageStart_ = pageStartFor(year_);
}

int BirthdayPickerModel::pageStartFor(int year) const
{
    return first_.year() + floorDiv(year - first_.year(), 12) * 12;
}

int BirthdayPickerModel::leadingBlanks() const
{
    return QDate(year_, month_, 1).dayOfWeek() % 7;  // Monday 1 ... Sunday 7 -> 0
}

int BirthdayPickerModel::dayInCell(int cell) const
{
    const int day = cell - leadingBlanks() + 1;
    return day >= 1 && day <= QDate(year_, month_, 1).daysInMonth() ? day : 0;
}

bool BirthdayPickerModel::dayUsable(int day) const
{
    const QDate date(year_, month_, day);
    return date.isValid() && date >= first_ && date <= last_;
}

bool BirthdayPickerModel::canGoPreviousMonth() const
{
    return QDate(year_, month_, 1).addDays(-1) >= first_;
}

bool BirthdayPickerModel::canGoNextMonth() const
{
    return QDate(year_, month_, 1).addMonths(1) <= last_;
}

void BirthdayPickerModel::previousMonth()
{
    if (!canGoPreviousMonth())
        return;
    const QDate shown = QDate(year_, month_, 1).addMonths(-1);
    year_ = shown.year();
    month_ = shown.month();
}

void BirthdayPickerModel::nextMonth()
{
    if (!canGoNextMonth())
        return;
    const QDate shown = QDate(year_, month_, 1).addMonths(1);
    year_ = shown.year();
    month_ = shown.month();
}

void BirthdayPickerModel::selectDay(int day)
{
    if (dayUsable(day))
        selected_ = QDate(year_, month_, day);
}

bool BirthdayPickerModel::yearUsable(int year) const
{
    return year >= first_.year() && year <= last_.year();
}

bool BirthdayPickerModel::canGoPreviousYearPage() const
{
    return first_.year() < yearPageStart_;
}

bool BirthdayPickerModel::canGoNextYearPage() const
{
    return last_.year() >= yearPageStart_ + 12;
}

void BirthdayPickerModel::previousYearPage()
{
    if (canGoPreviousYearPage())
        yearPageStart_ -= 12;
}

void BirthdayPickerModel::nextYearPage()
{
    if (canGoNextYearPage())
        yearPageStart_ += 12;
}

void BirthdayPickerModel::pickYear(int year)
{
    if (!yearUsable(year))
        return;
    year_ = year;
    clampToRange();
    yearPageStart_ = pageStartFor(year_);
    view_ = View::month;
}

bool BirthdayPickerModel::monthUsable(int month) const
{
    const QDate firstDay(year_, month, 1);
    const QDate lastDay(year_, month, firstDay.daysInMonth());
    return lastDay >= first_ && firstDay <= last_;
}

bool BirthdayPickerModel::canGoPreviousYear() const
{
    return first_.year() < year_;
}

bool BirthdayPickerModel::canGoNextYear() const
{
    return year_ < last_.year();
}

// Moving the year in the month view keeps the month even where it lies outside the range: the
// picker is clamped when a month is picked, and the months outside are shown faded.
void BirthdayPickerModel::previousYear()
{
    if (!canGoPreviousYear())
        return;
    --year_;
    yearPageStart_ = pageStartFor(year_);
}

void BirthdayPickerModel::nextYear()
{
    if (!canGoNextYear())
        return;
    ++year_;
    yearPageStart_ = pageStartFor(year_);
}

void BirthdayPickerModel::pickMonth(int month)
{
    if (!monthUsable(month))
        return;
    month_ = month;
    clampToRange();
    view_ = View::day;
}

void BirthdayPickerModel::showView(View view)
{
    if (view == View::day) {
        const QDate monthStart(year_, month_, 1);
        if (QDate(year_, month_, monthStart.daysInMonth()) < first_ || monthStart > last_)
            clampToRange();
    }
    view_ = view;
}

void BirthdayPickerModel::clampToRange()
{
    const QDate monthStart(year_, month_, 1);
    const QDate monthEnd(year_, month_, monthStart.daysInMonth());
    if (monthEnd < first_) {
        year_ = first_.year();
        month_ = first_.month();
    } else if (monthStart > last_) {
        year_ = last_.year();
        month_ = last_.month();
    }
    if (selected_) {
        const int days = QDate(year_, month_, 1).daysInMonth();
        selected_ = clampDate(QDate(year_, month_, std::min(selected_->day(), days)), first_, last_);
    }
}
