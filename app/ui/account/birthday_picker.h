#pragma once
// A compact modal date picker for a birthday: a month of days, a page of twelve years and the
// twelve months of a year, kept inside [first, last].

#include "ui/account/account_dialog.h"
#include "ui/account/birthday_picker_model.h"
#include "ui/kit/buttons.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// Completes with the chosen date after "确定", none after "取消", the close button or a click beside.
QCoro::Task<std::optional<QDate>> showBirthdayPicker(QWidget *context, QDate first, QDate initial, QDate last);

class BirthdayPickerDialog : public account_ui::AccountDialog {
    Q_OBJECT
public:
    BirthdayPickerDialog(QDate first, QDate initial, QDate last, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {340, 470}; }

    const BirthdayPickerModel &model() const { return model_; }
    // Runs a change of the model and redraws.
    void act(const std::function<void(BirthdayPickerModel &)> &change);

protected:
    // Tab goes round in the screen's order: the title row, the view's controls (its grid one stop),
    // 取消 and 确定. A view is built after the footer, so Qt's own order would put it last.
    bool focusNextPrevChild(bool next) override;

private:
    void rebuild();
    // The keyboard's grid of `cells` (`columns` to a row), on `current`; it is the view's chosen cell.
    void gridOf(const QList<QAbstractButton *> &cells, int columns, int current, QObject *owner);
    QWidget *dayView();
    QWidget *yearView();
    QWidget *monthView();
    QWidget *navigationBar(bool canBack, const std::function<void(BirthdayPickerModel &)> &back, QWidget *middle,
                           bool canForward, const std::function<void(BirthdayPickerModel &)> &forward,
                           const QString &name);

    BirthdayPickerModel model_;
    account_ui::TitleRow title_;
    kit::ActionButton *backButton_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QWidget *body_ = nullptr;
    kit::ActionButton *cancel_ = nullptr;
    kit::ActionButton *ok_ = nullptr;
    QWidget *chosen_ = nullptr;  // the view's grid stop: its chosen cell
};
