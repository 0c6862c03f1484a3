#include "ui/account/birthday_picker.h"
#include "ui/kit/theme.h"

#include "ui/kit/grid_keys.h"
#include "ui/kit/icons.h"
#include "ui/kit/painted_button.h"

#include <QApplication>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using kit::ActionButton;
using View = BirthdayPickerModel::View;

namespace {

const QColor kGreen = theme::color(theme::Role::accent);

// One circle of the grids: a day, a year or a month.
class Cell : public PaintedButton {
public:
    Cell(const QString &text, bool selected, bool current, bool usable, int width, int height)
        : selected_(selected), current_(current)
    {
        setText(text);
        setEnabled(usable);
        setFixedSize(width, height);
        setCursor(usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(width(), height()) - 4;
        const bool round = width() == height();
        const QRectF shape = round ? QRectF((width() - side) / 2, (height() - side) / 2, side, side)
                                   : QRectF(rect()).adjusted(3, 3, -3, -3);
        const qreal radius = round ? side / 2 : shape.height() / 2;
        QColor textColor = theme::color(theme::Role::text);
        QFont f = kit::font(14);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawRoundedRect(shape, radius, radius);
            textColor = theme::color(theme::Role::onAccent);
        } else if (current_) {
            p.setPen(QPen(kGreen, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(shape, radius, radius);
            textColor = kGreen;
            f.setBold(true);
        } else if (underMouse() && isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::color(theme::Role::surfaceWarm));
            p.drawRoundedRect(shape, radius, radius);
        }
        if (!isEnabled())
            textColor = theme::color(theme::Role::disabledText);
        p.setPen(textColor);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool selected_;
    bool current_;
};

}  // namespace

QCoro::Task<std::optional<QDate>> showBirthdayPicker(QWidget *context, QDate first, QDate initial, QDate last)
{
    const QVariant result =
        co_await account_ui::showRoute(context, new BirthdayPickerDialog(first, initial, last), true);
    if (result.canConvert<QDate>() && result.toDate().isValid())
        co_return result.toDate();
    co_return std::nullopt;
}

BirthdayPickerDialog::BirthdayPickerDialog(QDate first, QDate initial, QDate last, QWidget *parent)
    : AccountDialog(parent), model_(first, initial, last, QDate::currentDate())
{
    setObjectName(QStringLiteral("birthdayPicker"));
    setMaximumWidth(340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    title_ = account_ui::titleRow(Icon::cake, QString(), this, QStringLiteral("birthday"));
    backButton_ = new ActionButton(QStringLiteral("返回"), ActionButton::Look::text);
    backButton_->setObjectName(QStringLiteral("birthdayBack"));
    connect(backButton_, &QPushButton::clicked, this,
            [this] { act([](BirthdayPickerModel &m) { m.showView(View::day); }); });
    title_.layout->insertWidget(title_.layout->count() - 1, backButton_);
    connect(title_.close, &QAbstractButton::clicked, this, [this] { finish(QVariant()); });
    column->addLayout(title_.layout);

    bodyLayout_ = new QVBoxLayout;
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodyLayout_, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = new ActionButton(QStringLiteral("取消"), ActionButton::Look::text);
    cancel_->setObjectName(QStringLiteral("birthdayCancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(QVariant()); });
    actions->addWidget(cancel_);
    ok_ = new ActionButton(QStringLiteral("确定"), ActionButton::Look::filled);
    ok_->setObjectName(QStringLiteral("birthdayOk"));
    ok_->setMinimumWidth(88);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (model_.selected())
            finish(QVariant(*model_.selected()));
    });
    actions->addWidget(ok_);
    column->addLayout(actions);
    rebuild();
}

void BirthdayPickerDialog::act(const std::function<void(BirthdayPickerModel &)> &change)
{
    change(model_);
    rebuild();
}

void BirthdayPickerDialog::rebuild()
{
    // The keyboard stays where it was: on the control of the same name in the new view (‹ and ›,
    // a day), else on the new view's chosen cell (the year after 年, the month after a year).
    QWidget *focused = QApplication::focusWidget();
    const bool keepFocus = focused && isAncestorOf(focused);
    const QString focusName = keepFocus ? focused->objectName() : QString();
    const View view = model_.view();
    title_.title->setText(view == View::day    ? QStringLiteral("选择生日")
                          : view == View::year ? QStringLiteral("选择年份")
                                               : QStringLiteral("选择月份"));
    backButton_->setVisible(view != View::day);
    ok_->setEnabled(model_.selected().has_value());
    if (body_) {
        kit::discard(body_);
    }
    chosen_ = nullptr;
    body_ = view == View::day ? dayView() : view == View::year ? yearView() : monthView();
    bodyLayout_->addWidget(body_);
    body_->show();
    updateGeometry();
    if (keepFocus) {
        QWidget *again = focusName.isEmpty() ? nullptr : findChild<QWidget *>(focusName);
        if (again && again->isEnabled() && again->isVisibleTo(this) && (again->focusPolicy() & Qt::TabFocus))
            again->setFocus(Qt::OtherFocusReason);
        else if (chosen_)
            chosen_->setFocus(Qt::OtherFocusReason);
    }
    emit stateChanged();
}

bool BirthdayPickerDialog::focusNextPrevChild(bool next)
{
    // A control hidden or disabled with the focus hands it on as any control does.
    QWidget *from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from) || !from->isVisible() || !from->isEnabled() || !body_)
        return AccountDialog::focusNextPrevChild(next);
    QList<QWidget *> stops;
    const auto add = [&](QWidget *w) {
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops.append(w);
    };
    add(backButton_);
    add(title_.close);
    for (QWidget *w = body_->nextInFocusChain(); w && body_->isAncestorOf(w); w = w->nextInFocusChain())
        add(w);
    add(cancel_);
    add(ok_);
    const qsizetype at = stops.indexOf(from);
    if (at < 0)
        return AccountDialog::focusNextPrevChild(next);
    QWidget *to = stops[(at + (next ? 1 : stops.size() - 1)) % stops.size()];
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void BirthdayPickerDialog::gridOf(const QList<QAbstractButton *> &cells, int columns, int current, QObject *owner)
{
    kit::gridKeys(cells, columns, current, owner);
    for (QAbstractButton *cell : cells)
        if (cell->focusPolicy() & Qt::TabFocus)
            chosen_ = cell;
}

QWidget *BirthdayPickerDialog::navigationBar(bool canBack, const std::function<void(BirthdayPickerModel &)> &back,
                                             QWidget *middle, bool canForward,
                                             const std::function<void(BirthdayPickerModel &)> &forward,
                                             const QString &name)
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *left = new kit::IconButton(Icon::chevronLeft, 32);
    left->setObjectName(name + QStringLiteral("Previous"));
    left->setAccessibleName(QStringLiteral("上一页"));
    left->setEnabled(canBack);
    connect(left, &QAbstractButton::clicked, this, [this, back] { act(back); });
    auto *right = new kit::IconButton(Icon::chevronRight, 32);
    right->setObjectName(name + QStringLiteral("Next"));
    right->setAccessibleName(QStringLiteral("下一页"));
    right->setEnabled(canForward);
    connect(right, &QAbstractButton::clicked, this, [this, forward] { act(forward); });
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(middle);
    row->addStretch(1);
    row->addWidget(right);
    return bar;
}

QWidget *BirthdayPickerDialog::dayView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *middle = new QWidget;
    auto *buttons = new QHBoxLayout(middle);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    auto *year = new ActionButton(QString::number(model_.year()) + QStringLiteral("年"), ActionButton::Look::text);
    year->setObjectName(QStringLiteral("birthdayYear"));
    connect(year, &QPushButton::clicked, this, [this] { act([](BirthdayPickerModel &m) { m.showView(View::year); }); });
    auto *month = new ActionButton(QString::number(model_.month()) + QStringLiteral("月"), ActionButton::Look::text);
    month->setObjectName(QStringLiteral("birthdayMonth"));
    connect(month, &QPushButton::clicked, this,
            [this] { act([](BirthdayPickerModel &m) { m.showView(View::month); }); });
    buttons->addWidget(year);
    buttons->addWidget(month);
    column->addWidget(navigationBar(
        model_.canGoPreviousMonth(), [](BirthdayPickerModel &m) { m.previousMonth(); }, middle, model_.canGoNextMonth(),
        [](BirthdayPickerModel &m) { m.nextMonth(); }, QStringLiteral("birthdayMonth")));

    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    const char *weekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int i = 0; i < 7; ++i) {
        QLabel *name = kit::label(QString::fromUtf8(weekdays[i]), 12, theme::Role::mutedText);
        name->setAlignment(Qt::AlignCenter);
        grid->addWidget(name, 0, i);
    }
    const QDate today = model_.today();
    QList<QAbstractButton *> days;
    int current = -1;  // the chosen day, else today, else the first usable one
    for (int cell = 0; cell < 42; ++cell) {
        const int day = model_.dayInCell(cell);
        if (day == 0) {
            auto *blank = new QWidget;
            blank->setFixedSize(40, 40);
            grid->addWidget(blank, 1 + cell / 7, cell % 7);
            continue;
        }
        const QDate date(model_.year(), model_.month(), day);
        auto *button =
            new Cell(QString::number(day), model_.selected() == date, date == today, model_.dayUsable(day), 40, 40);
        button->setObjectName(QStringLiteral("day%1").arg(day));
        connect(button, &QAbstractButton::clicked, this,
                [this, day] { act([day](BirthdayPickerModel &m) { m.selectDay(day); }); });
        grid->addWidget(button, 1 + cell / 7, cell % 7);
        if (model_.selected() == date || (date == today && current < 0))
            current = int(days.size());
        days.append(button);
    }
    // The days are one stop: the arrows go a day to the side and a week up or down.
    gridOf(days, 7, current, view);
    column->addLayout(grid);
    column->addStretch(1);
    return view;
}

QWidget *BirthdayPickerDialog::yearView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const int start = model_.yearPageStart();
    QLabel *range = kit::label(QString::number(start) + QStringLiteral("–") + QString::number(start + 11), 15,
                               theme::Role::text, QFont::DemiBold);
    range->setObjectName(QStringLiteral("birthdayYearRange"));
    column->addWidget(navigationBar(
        model_.canGoPreviousYearPage(), [](BirthdayPickerModel &m) { m.previousYearPage(); }, range,
        model_.canGoNextYearPage(), [](BirthdayPickerModel &m) { m.nextYearPage(); }, QStringLiteral("birthdayPage")));
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    QList<QAbstractButton *> years;
    for (int i = 0; i < 12; ++i) {
        const int year = start + i;
        auto *button = new Cell(QString::number(year), year == model_.year(), year == model_.today().year(),
                                model_.yearUsable(year), 88, 44);
        button->setObjectName(QStringLiteral("year%1").arg(year));
        connect(button, &QAbstractButton::clicked, this,
                [this, year] { act([year](BirthdayPickerModel &m) { m.pickYear(year); }); });
        grid->addWidget(button, i / 3, i % 3);
        years.append(button);
    }
    gridOf(years, 3, model_.year() - start, view);
    column->addLayout(grid);
    column->addStretch(1);
    return view;
}

QWidget *BirthdayPickerDialog::monthView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *year = new ActionButton(QString::number(model_.year()) + QStringLiteral("年"), ActionButton::Look::text);
    year->setObjectName(QStringLiteral("birthdayMonthYear"));
    connect(year, &QPushButton::clicked, this, [this] { act([](BirthdayPickerModel &m) { m.showView(View::year); }); });
    column->addWidget(navigationBar(
        model_.canGoPreviousYear(), [](BirthdayPickerModel &m) { m.previousYear(); }, year, model_.canGoNextYear(),
        [](BirthdayPickerModel &m) { m.nextYear(); }, QStringLiteral("birthdayYear")));
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const QDate today = model_.today();
    QList<QAbstractButton *> months;
    for (int month = 1; month <= 12; ++month) {
        auto *button =
            new Cell(QString::number(month) + QStringLiteral("月"), month == model_.month(),
                     model_.year() == today.year() && month == today.month(), model_.monthUsable(month), 66, 44);
        button->setObjectName(QStringLiteral("month%1").arg(month));
        connect(button, &QAbstractButton::clicked, this,
                [this, month] { act([month](BirthdayPickerModel &m) { m.pickMonth(month); }); });
        grid->addWidget(button, (month - 1) / 4, (month - 1) % 4);
        months.append(button);
    }
    gridOf(months, 4, model_.month() - 1, view);
    column->addLayout(grid);
    column->addStretch(1);
    return view;
}
