/*
 * Keeps a draft of the profile in the dialog's members and shows it by building the body anew from
 * them. An edit typically changes a member and calls rebuild(); the nickname differs, as its draft
 * is the text of one line edit that is carried from body to body. save() sends the draft and holds
 * saving_ meanwhile, which disables the controls and turns further edits away. The record's
 * refresh runs beside the open dialog and fills in what the player has not touched. Dialogs, file
 * reads and requests are awaited, so the code checks that the dialog still exists and is shown
 * before it uses the answer.
 */
#include "ui/account/profile_dialog.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include "services/account/avatar_rules.h"
#include "services/backend/user_facing_error.h"
#include "services/config/app_config.h"
#include "services/support/feedback_service.h"
#include "toolkit/regular_file.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/account/account_dialog.h"
#include "ui/account/bind_account_dialog.h"
#include "ui/account/birthday_picker.h"
#include "ui/account/picture_chooser.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/grid_keys.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/painted_button.h"
#include "ui/kit/plain_tooltip.h"

#include <algorithm>

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

using kit::ActionButton;

namespace {

// The largest picture file taken for an avatar: a large photo, never a whole disk image.
constexpr qint64 kMaxAvatarFileBytes = 20 * 1024 * 1024;

// Initialised with the program's static objects, so theme::color() has to work before main() has
// set anything up. The value is read once and kept.
const QColor kAccent = theme::color(theme::Role::accent);
const QColor kText = theme::color(theme::Role::text);

// A round, clickable piece: a preset cell or the avatar preview's frame.
class Tap : public PaintedButton {
    Q_OBJECT
public:
    // The callback gets the whole widget's rectangle and whether the mouse is over it. The size is
    // fixed, so a callback may also draw at fixed coordinates, as the avatar's ring does.
    Tap(std::function<void(QPainter &, const QRect &, bool hovered)> paint, QSize size) : paint_(std::move(paint))
    {
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Set before the callback runs, so a disabled piece is dimmed as a whole without the
        // callback knowing about it.
        if (!isEnabled())
            p.setOpacity(0.5);
        paint_(p, rect(), underMouse());
    }

private:
    std::function<void(QPainter &, const QRect &, bool)> paint_;
};

// A choice chip without a check mark.
ActionButton *chip(const QString &text, bool selected)
{
    auto *button = new ActionButton(text, ActionButton::Look::outlined);
    button->setMinimumHeight(32);
    button->setMinimumWidth(56);
    theme::setLook(button, "choiceChip");
    // toggleGender() changes this same property later, on the existing button.
    button->setProperty("selected", selected);
    return button;
}

// The fixed label width makes the values of separate rows start at the same x; the value takes the
// remaining width.
QHBoxLayout *fieldRow(const QString &name, QWidget *value)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *label = kit::label(name, 14, theme::Role::secondaryText);
    label->setFixedWidth(56);
    row->addWidget(label);
    row->addWidget(value, 1);
    return row;
}

}  // namespace

QCoro::Task<bool> showProfileDialog(QWidget *context, AvatarUpload upload)
{
    if (!upload)
        upload = [](QByteArray bytes, QString fileName) -> QCoro::Task<QString> {
            // A local of the coroutine, so the service lives in its frame until the awaited upload
            // has ended. The lambda captures nothing, so the running coroutine depends on no
            // closure.
            FeedbackService service;
            co_return co_await service.uploadImage(bytes, fileName);
        };
    const std::optional<QString> &token = AuthService::instance().token();
    // A missing token and an empty one both count as signed out.
    if (!token || token->isEmpty()) {
        showAppToast(QStringLiteral("登录已失效，请重新登录"), AppToastKind::error);
        co_return false;
    }
    // Open at once: on a slow network the player sees the dialog and types into it while the
    // record is on its way.
    auto *dialog = new ProfileDialog(std::move(upload));
    // A QCoro task runs at once up to its first suspension, so refreshing_ is already true when
    // the dialog is put on screen.
    toolkit::startDetached(dialog->refreshAccount(), "refresh the profile");
    const QVariant result = co_await account_ui::showRoute(context, dialog, true);
    // An invalid result converts to false, so of the ways to close, just finish(true) in save()
    // reports a saved profile.
    co_return result.toBool();
}

QCoro::Task<> ProfileDialog::refreshAccount()
{
    QPointer<ProfileDialog> self(this);
    refreshing_ = true;
    try {
        co_await AuthService::instance().refreshMe();
    } catch (...) {
        // A 401 has signed the user out already; the check below tells.
    }
    if (!self)
        co_return;
    // Cleared before the test of shown(), so the flag does not stay set on a dialog that is closed
    // but still exists.
    refreshing_ = false;
    if (!shown())
        co_return;
    const AuthService &auth = AuthService::instance();
    if (!auth.token() || auth.token()->isEmpty()) {
        showAppToast(QStringLiteral("登录已失效，请重新登录"), AppToastKind::error);
        finish(false);
        co_return;
    }
    if (saving_)
        co_return;  // what is being saved is what the player chose
    // QLineEdit marks itself modified when the user edits it, and setText() takes the mark away. A
    // name typed during the wait therefore stays, while one filled in by code is replaced.
    if (!nickname_->isModified())
        nickname_->setText(auth.nickname().value_or(QString()));
    // The comparison is with the value at opening. Opened as "male" and switched to "female"
    // during the wait, the gender differs and stays "female"; switched back to "male", it counts
    // as unchanged and takes the record's value. Avatar and birthday follow the same rule.
    if (avatar_ == openedAvatar_)
        avatar_ = auth.avatar();
    if (gender_ == openedGender_)
        gender_ = auth.gender();
    if (birthday_ == openedBirthday_)
        birthday_ = auth.birthday();
    rebuild();
}

ProfileDialog::ProfileDialog(AvatarUpload upload, QWidget *parent) : AccountDialog(parent), upload_(std::move(upload))
{
    setObjectName(QStringLiteral("profileDialog"));
    const AuthService &auth = AuthService::instance();
    // Draft and opening value start out equal; refreshAccount() relies on that to tell an edit
    // from an untouched value.
    avatar_ = openedAvatar_ = auth.avatar();
    gender_ = openedGender_ = auth.gender();
    birthday_ = openedBirthday_ = auth.birthday();

    nickname_ = account_ui::textField(QStringLiteral("留空则用「棋友」"));
    nickname_->setObjectName(QStringLiteral("profileNickname"));
    // Enter in the name saves, as "保存" does (which is rebuilt with the dialog; the name is not).
    connect(nickname_, &QLineEdit::returnPressed, this, [this] { toolkit::startDetached(save(), "save profile"); });
    nickname_->setText(auth.nickname().value_or(QString()));
    // The letter drawn in place of a picture comes from the name, so typing repaints the avatar
    // without a rebuild. The view belongs to the body, and the guarded pointer is null when there
    // is none.
    connect(nickname_, &QLineEdit::textChanged, this, [this] {
        if (avatarView_)
            avatarView_->update();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(12);
    title_ = account_ui::titleRow(Icon::person, QStringLiteral("个人资料"), this, QStringLiteral("profile"));
    connect(title_.close, &QAbstractButton::clicked, this, [this] { finish(false); });
    column->addLayout(title_.layout);
    // The title row and this layout last as long as the dialog. rebuild() replaces just the one
    // widget inside the layout.
    bodyLayout_ = new QVBoxLayout;
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodyLayout_, 1);
    rebuild();
    toolkit::startDetached(loadIdentities(), "bound identities");
}

ProfileDialog::~ProfileDialog() = default;

QSize ProfileDialog::sizeHint() const
{
    // As tall as the content (at most 560 in the wide form): no empty band under a short profile.
    const int height = AccountDialog::sizeHint().height();
    // In the wide form a content height of 700 gives 560 and the content scrolls, while 430 stays
    // 430. The narrow form passes the height on without a limit.
    return wide_ ? QSize(640, std::min(560, height)) : QSize(360, height);
}

QString ProfileDialog::nicknameText() const
{
    return nickname_->text();
}

// The constructor had to judge the width before the dialog had its place in a window; here the
// real window is known, so it is watched and the body is built again for its width. Qt keeps one
// registration per filter object, so showing the dialog repeatedly does not double the calls.
void ProfileDialog::showEvent(QShowEvent *event)
{
    AccountDialog::showEvent(event);
    if (QWidget *top = window(); top && top != this)
        top->installEventFilter(this);
    rebuild();
}

// A rebuild is asked for just when the width crosses the limit between the two forms, not on each
// resize. It is put off to the event loop, so widgets are not replaced in the middle of the
// resize, and the timer is dropped if the dialog is destroyed first.
bool ProfileDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The layout follows the window's width.
    if (event->type() == QEvent::Resize && watched == window()
        && avatar_rules::isWideProfileLayout(window()->width()) != wide_)
        QTimer::singleShot(0, this, &ProfileDialog::rebuild);
    return AccountDialog::eventFilter(watched, event);
}

// Stores the text without showing it: the line is made by basicFields(), so callers follow with
// rebuild().
void ProfileDialog::setError(std::optional<QString> text)
{
    error_ = std::move(text);
}

// The order matters: note the focus, take the nickname field out of the old body, discard that
// body, build and show the new one, then give the focus back. Controls read saving_ as they are
// created, so a caller sets its members before calling this.
void ProfileDialog::rebuild()
{
    // Before it is shown the dialog has no window of its own: the application's navigator stands in.
    const QWidget *frame = window() != this ? window() : kit::navigatorFor(nullptr);
    // With no frame to measure, the width counts as 0.
    wide_ = avatar_rules::isWideProfileLayout(frame ? frame->width() : 0);
    setMaximumSize(wide_ ? QSize(640, 560) : QSize(360, QWIDGETSIZE_MAX));
    // The close button is outside the body and is not created anew, so its state has to be set
    // here by hand.
    title_.close->setEnabled(!saving_);
    // The focus stays where it was, on the rebuilt control of the same name: a rebuild comes
    // while the player types (the bound identities arrive) or from the key that chose a preset.
    // While everything is disabled (saving) the focus is nowhere, and the name is kept for the
    // rebuild that follows.
    if (QWidget *focused = QApplication::focusWidget();
        focused && isAncestorOf(focused) && !focused->objectName().isEmpty())
        focusName_ = focused->objectName();
    else if (focused && !focused->isAncestorOf(this))
        focusName_.clear();
    // The nickname field survives every rebuild (its text is the edited value).
    nickname_->setParent(this);
    nickname_->setEnabled(!saving_);
    // The field was a child of the old body until setParent() above. Discarded with the field
    // still inside, the body would take it along and leave nickname_ dangling.
    if (body_) {
        kit::discard(body_);
    }
    body_ = new QWidget;
    auto *outer = new QVBoxLayout(body_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("profileContent"));
    if (wide_) {
        auto *columns = new QHBoxLayout(content);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(20);
        auto *left = new QWidget;
        left->setFixedWidth(240);
        auto *leftColumn = new QVBoxLayout(left);
        leftColumn->setContentsMargins(0, 0, 0, 0);
        leftColumn->setSpacing(14);
        leftColumn->addWidget(avatarPreview(), 0, Qt::AlignHCenter);
        // No height limit of its own: the grid scrolls inside a box at least 216 high that
        // reaches the column's foot, level with the right column's last row.
        QScrollArea *grid = fittingScroll(presetGrid(5, std::nullopt));
        grid->setObjectName(QStringLiteral("profilePresets"));
        grid->setMinimumHeight(216);
        // Ignored takes the grid's own height out of the reckoning: its minimum of 216 is what
        // counts towards the dialog's height, and the stretch gives it whatever is left.
        grid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        leftColumn->addWidget(grid, 1);
        columns->addWidget(left);
        auto *rightColumn = new QVBoxLayout;
        rightColumn->addWidget(basicFields());
        rightColumn->addStretch(1);
        rightColumn->addWidget(identitySection());
        columns->addLayout(rightColumn, 1);
    } else {
        auto *stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 4, 0);
        stack->setSpacing(14);
        stack->addWidget(avatarPreview(), 0, Qt::AlignHCenter);
        stack->addWidget(presetGrid(6, 130));
        stack->addWidget(basicFields());
        stack->addWidget(identitySection());
    }
    // The buttons are added outside the scroll area, so cancel and save stay in view however long
    // the content is.
    outer->addWidget(fittingScroll(content), 1);
    outer->addWidget(actionButtons());
    bodyLayout_->addWidget(body_);
    // Shown now, not when the layout gets to it: the focus can be given to it at once.
    body_->show();
    // The size hint depends on the new content and on wide_, so the parent layout has to ask for
    // it again.
    updateGeometry();
    restoreFocus();
    // Emitted last, so a listener finds the new body complete and the focus settled.
    emit stateChanged();
}

// The old control is gone, so its successor is found by object name; a control that should keep
// the focus needs the same name in each body. If the birthday's clear button had it, the new body
// has no such button and the nickname field takes over. During a save nothing can take the focus,
// so it is left alone and focusName_ waits for the next rebuild.
void ProfileDialog::restoreFocus()
{
    if (focusName_.isEmpty())
        return;
    QWidget *again = findChild<QWidget *>(focusName_);
    if (again && again->isEnabled() && again->isVisibleTo(this))
        again->setFocus(Qt::OtherFocusReason);
    else if (!saving_)
        nickname_->setFocus(Qt::OtherFocusReason);
}

// The frame is the button; the picture and the badge are its children and let the mouse through,
// so a click on either one reaches the frame.
QWidget *ProfileDialog::avatarPreview()
{
    // The letter is the name's as it is now: the view is drawn again as the name is typed.
    auto fallback = [field = QPointer<QLineEdit>(nickname_)](QPainter &p, const QRectF &box) {
        const QString initial = field ? avatar_rules::placeholderText(field->text()) : QString();
        if (!initial.isEmpty()) {
            p.setPen(kAccent);
            p.setFont(kit::font(34, QFont::Bold));
            p.drawText(box, Qt::AlignCenter, initial);
        } else {
            p.setOpacity(0.5);
            paintIcon(p, Icon::personCircle, box, kAccent);
            p.setOpacity(1);
        }
    };
    auto *frame = new Tap(
        [](QPainter &p, const QRect &, bool) {
            p.setPen(QPen(kAccent, 1.5));
            p.setBrush(theme::color(theme::Role::surfaceWarm));
            // Inset by half of the 1.5 pen, the ring's outer edge falls on the 88 circle instead
            // of being cut at the widget's left and top.
            p.drawEllipse(QRectF(0, 0, 88, 88).adjusted(0.75, 0.75, -0.75, -0.75));
        },
        QSize(96, 96));
    frame->setObjectName(QStringLiteral("profileAvatar"));
    frame->setAccessibleName(QStringLiteral("头像"));
    frame->setToolTip(upload_ ? QStringLiteral("上传头像") : QString());
    // Without an upload function the avatar is only shown; the frame is also disabled during a
    // save.
    frame->setEnabled(!saving_ && static_cast<bool>(upload_));
    auto *view = new AvatarView(avatar_, fallback, 88, theme::color(theme::Role::surfaceWarm), std::nullopt, frame);
    view->setObjectName(QStringLiteral("profileAvatarView"));
    avatarView_ = view;
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->move(0, 0);
    // The camera badge at the lower right.
    auto *badgeTap = new Tap(
        [](QPainter &p, const QRect &rect, bool) {
            p.setPen(QPen(theme::color(theme::Role::onAccent), 2));
            p.setBrush(kAccent);
            p.drawEllipse(QRectF(rect).adjusted(1, 1, -1, -1));
            paintIcon(p, Icon::camera, QRectF(rect).adjusted(6, 6, -6, -6), theme::Role::onAccent);
        },
        QSize(28, 28));
    // The parent has to be set before setVisible() below: a widget without one would open as a
    // window.
    badgeTap->setParent(frame);
    badgeTap->setAttribute(Qt::WA_TransparentForMouseEvents);
    badgeTap->setFocusPolicy(Qt::NoFocus);  // a mark on the avatar, which is the button
    badgeTap->setAccessibleName(QStringLiteral("上传头像"));
    // 64 + 28 = 92, so the badge reaches 4 beyond the 88 circle and still fits in the 96 frame,
    // which would clip it.
    badgeTap->move(64, 64);
    badgeTap->setVisible(static_cast<bool>(upload_));
    connect(frame, &QAbstractButton::clicked, this,
            [this] { toolkit::startDetached(uploadAvatar(), "avatar upload"); });
    return frame;
}

// Without a maximum height the bare grid is returned and the caller makes it scroll; with one, the
// grid comes back already inside a scroll area.
QWidget *ProfileDialog::presetGrid(int columns, std::optional<int> maxHeight)
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QStringList &presets = avatar_rules::presets();
    QList<QAbstractButton *> cells;
    int current = 0;
    int focused = -1;  // the cell the arrow keys had reached, which keeps the grid's stop
    for (int i = 0; i < presets.size(); ++i) {
        const QString &emoji = presets[i];
        const bool marked = avatar_rules::presetMarked(avatar_, emoji);
        auto *cell = new Tap(
            [emoji, marked](QPainter &p, const QRect &rect, bool hovered) {
                const QRectF circle = QRectF(rect).adjusted(2, 2, -2, -2);
                if (marked) {
                    p.setPen(QPen(kAccent, 2.5));
                    p.setBrush(theme::color(theme::Role::accentSoft));
                } else {
                    p.setPen(Qt::NoPen);
                    p.setBrush(theme::color(hovered ? theme::Role::accentSoft : theme::Role::surfaceWarm));
                }
                p.drawEllipse(circle);
                QFont f = p.font();
                f.setPixelSize(20);
                p.setFont(f);
                p.setPen(kText);
                p.drawText(QRectF(rect), Qt::AlignCenter, emoji);
            },
            QSize(36, 36));
        // Named by position in the list and not by row or column, so the focused cell is found
        // again even when the rebuild changes the number of columns.
        cell->setObjectName(QStringLiteral("preset%1").arg(i));
        cell->setAccessibleName(QStringLiteral("头像 ") + emoji);
        cell->setCheckable(false);
        cell->setProperty("marked", marked);
        cell->setEnabled(!saving_);
        connect(cell, &QAbstractButton::clicked, this, [this, emoji] { choosePreset(emoji); });
        // Cell 7 falls in row 1, column 2 of five columns, and in row 1, column 1 of six.
        layout->addWidget(cell, i / columns, i % columns, Qt::AlignCenter);
        cells.append(cell);
        if (marked)
            current = i;
        if (focusName_ == cell->objectName())
            focused = i;
    }
    // The focused cell goes before the marked one. When the avatar marks no preset, as an uploaded
    // picture may, current is still 0 and the first cell is used.
    kit::gridKeys(cells, columns, focused >= 0 ? focused : current, grid);
    if (!maxHeight)
        return grid;
    QScrollArea *scroll = fittingScroll(grid);
    scroll->setObjectName(QStringLiteral("profilePresets"));
    // Three rows of 36 with gaps of 8 take 124, and a fourth would begin at 132, so a limit of 130
    // shows three whole rows. A shorter grid gets just its own height.
    scroll->setFixedHeight(std::min(*maxHeight, grid->sizeHint().height()));
    return scroll;
}

// Shows the bound value, or a note with a bind button when the value is empty. The text has the
// same object name in both cases.
QWidget *ProfileDialog::credentialValue(const QString &value, bool isEmail)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    if (!value.isEmpty()) {
        QLabel *text = kit::label(value, 14, theme::Role::text);
        text->setObjectName(isEmail ? QStringLiteral("profileEmail") : QStringLiteral("profilePhone"));
        // Measured with the label's own font and cut to 220 pixels; the tooltip keeps the full
        // value.
        text->setText(text->fontMetrics().elidedText(value, Qt::ElideRight, 220));
        text->setToolTip(plainToolTip(value));
        row->addWidget(text, 1);
        return box;
    }
    QLabel *none = kit::label(QStringLiteral("未绑定"), 14, theme::Role::mutedText);
    none->setObjectName(isEmail ? QStringLiteral("profileEmail") : QStringLiteral("profilePhone"));
    row->addWidget(none, 1);
    auto *bind = new ActionButton(QStringLiteral("绑定"), ActionButton::Look::text);
    bind->setObjectName(isEmail ? QStringLiteral("profileBindEmail") : QStringLiteral("profileBindPhone"));
    bind->setEnabled(!saving_);
    connect(bind, &QPushButton::clicked, this,
            [this, isEmail] { toolkit::startDetached(bindAccount(isEmail), "bind account"); });
    row->addWidget(bind);
    return box;
}

QWidget *ProfileDialog::basicFields()
{
    const AuthService &auth = AuthService::instance();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(fieldRow(QStringLiteral("手机"), credentialValue(auth.phone().value_or(QString()), false)));
    column->addLayout(fieldRow(QStringLiteral("邮箱"), credentialValue(auth.email().value_or(QString()), true)));
    column->addLayout(fieldRow(QStringLiteral("昵称"), nickname_));
    // setParent() in rebuild() hid the field, as Qt does on any change of parent, so it has to be
    // shown again in its new place.
    nickname_->show();

    // The old pointers belong to the discarded body; left in the list, they would be used by
    // toggleGender().
    genderChips_.clear();
    auto *genders = new QWidget;
    auto *genderRow = new QHBoxLayout(genders);
    genderRow->setContentsMargins(0, 0, 0, 0);
    genderRow->setSpacing(8);
    for (auto [value, text] : {std::pair{"male", "男"}, std::pair{"female", "女"}}) {
        const QString key = QString::fromLatin1(value);
        // An unset gender equals neither key, so both chips are then unselected.
        ActionButton *button = chip(QString::fromUtf8(text), gender_ == key);
        button->setObjectName(QStringLiteral("profileGender_") + key);
        button->setProperty("gender", key);
        genderChips_.append(button);
        button->setEnabled(!saving_);
        connect(button, &QPushButton::clicked, this, [this, key] { toggleGender(key); });
        genderRow->addWidget(button);
    }
    genderRow->addStretch(1);
    column->addLayout(fieldRow(QStringLiteral("性别"), genders));

    // An empty text counts as no birthday, just like an unset one.
    const bool hasBirthday = birthday_ && !birthday_->isEmpty();
    auto *birthdayBox = new QPushButton;
    birthdayBox->setObjectName(QStringLiteral("profileBirthday"));
    birthdayBox->setEnabled(!saving_);
    birthdayBox->setCursor(Qt::PointingHandCursor);
    birthdayBox->setMinimumHeight(40);
    birthdayBox->setProperty("empty", !hasBirthday);
    birthdayBox->setFont(kit::font(14));
    birthdayBox->setText(hasBirthday ? *birthday_ : QStringLiteral("选择生日"));
    connect(birthdayBox, &QPushButton::clicked, this, [this] { toolkit::startDetached(pickBirthday(), "birthday"); });
    QLabel *calendarIcon = kit::iconLabel(Icon::calendar, 28, theme::Role::mutedText);
    calendarIcon->setParent(birthdayBox);
    // The icon lies on top of the button and must not take its clicks; the chevron below is
    // treated the same way.
    calendarIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    calendarIcon->move(6, 6);
    auto *trailing = new QHBoxLayout(birthdayBox);
    trailing->setContentsMargins(0, 0, 8, 0);
    trailing->addStretch(1);
    if (hasBirthday) {
        // A button inside the button: it takes its own click, so clearing the birthday does not
        // open the picker as well.
        auto *clear = new kit::IconButton(Icon::clear, 24);
        clear->setInk(theme::Role::disabledText);
        clear->setObjectName(QStringLiteral("profileBirthdayClear"));
        clear->setAccessibleName(QStringLiteral("清除生日"));
        clear->setEnabled(!saving_);
        connect(clear, &QAbstractButton::clicked, this, &ProfileDialog::clearBirthday);
        trailing->addWidget(clear);
    } else {
        QLabel *chevron = kit::iconLabel(Icon::chevronRight, 24);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        trailing->addWidget(chevron);
    }
    column->addLayout(fieldRow(QStringLiteral("生日"), birthdayBox));

    // The failure line is part of the body and exists only in a body built while error_ is set.
    if (error_) {
        QLabel *line = kit::errorLine();
        line->setText(*error_);
        line->show();
        column->addWidget(line);
    }
    return box;
}

QWidget *ProfileDialog::actionButtons()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto *cancel = new ActionButton(QStringLiteral("取消"), ActionButton::Look::text);
    cancel->setObjectName(QStringLiteral("profileCancel"));
    cancel->setEnabled(!saving_);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    row->addWidget(cancel);
    auto *save = new ActionButton(QStringLiteral("保存"), ActionButton::Look::filled);
    save->setObjectName(QStringLiteral("profileSave"));
    save->setFixedSize(120, 42);
    save->setBusy(saving_);
    // The local button hides the method of the same name, hence this->save().
    connect(save, &QPushButton::clicked, this, [this] { toolkit::startDetached(this->save(), "save profile"); });
    row->addWidget(save);
    return box;
}

void ProfileDialog::choosePreset(const QString &emoji)
{
    // The cells are disabled during a save, but this is a public method and can be called without
    // them.
    if (saving_)
        return;
    avatar_ = emoji;
    rebuild();
}

// A click on the selected gender takes it back: "male" chosen twice ends with no gender, which
// save() sends as an empty string.
void ProfileDialog::toggleGender(const QString &value)
{
    if (saving_)
        return;
    if (gender_ == value)
        gender_.reset();
    else
        gender_ = value;
    // Only the chips change: the rest of the body (and the edited nickname) stays as it is.
    for (ActionButton *chip : std::as_const(genderChips_)) {
        // A style sheet's property selectors are evaluated when a widget is polished, so the new
        // value shows only after the unpolish and polish below.
        chip->setProperty("selected", gender_ == chip->property("gender").toString());
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
    }
}

void ProfileDialog::clearBirthday()
{
    if (saving_)
        return;
    birthday_.reset();
    rebuild();
}

QCoro::Task<> ProfileDialog::pickBirthday()
{
    if (saving_)
        co_return;
    QPointer<ProfileDialog> self(this);
    const QDate initial = avatar_rules::pickerInitialDate(birthday_);
    const std::optional<QDate> picked =
        co_await showBirthdayPicker(this, QDate(1920, 1, 1), initial, QDate::currentDate());
    // The profile can be closed or destroyed while the picker is open; a date picked then is
    // dropped.
    if (!picked || !self || !self->shown())
        co_return;
    birthday_ = avatar_rules::formatBirthday(*picked);
    rebuild();
}

QCoro::Task<> ProfileDialog::bindAccount(bool isEmail)
{
    QPointer<ProfileDialog> self(this);
    const bool bound = co_await showBindAccountDialog(this, isEmail);
    if (!bound || !self || !self->shown())
        co_return;
    // A bind can merge this account into another: every edited value comes from the account again.
    const AuthService &auth = AuthService::instance();
    // setText() also takes away the field's modified mark, so the name counts as untouched again.
    nickname_->setText(auth.nickname().value_or(QString()));
    avatar_ = auth.avatar();
    gender_ = auth.gender();
    birthday_ = auth.birthday();
    rebuild();
    toolkit::startDetached(loadIdentities(), "bound identities");
}

// Runs pick, read, then crop and upload, one after the other; a cancelled or failed step ends the
// attempt and leaves the avatar as it was.
QCoro::Task<> ProfileDialog::uploadAvatar()
{
    if (saving_ || !upload_)
        co_return;
    QPointer<ProfileDialog> self(this);
    const std::optional<QString> chosen =
        co_await choosePictureFile(window(), QStringLiteral("选择头像"),
                                   QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp)"));
    if (!chosen || !self || !self->shown())
        co_return;
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await readPictureFile(*chosen, kMaxAvatarFileBytes);
    } catch (const regular_file::Error &error) {
        // The dialog may have closed during the read, in which case the message is left out. The
        // limit of 20 * 1024 * 1024 bytes appears in it as 20.
        if (self && self->shown() && error.kind() == regular_file::Error::Kind::tooLarge)
            showAppToast(QStringLiteral("图片太大（超过 %1 MB），请换一张小一些的图片")
                             .arg(kMaxAvatarFileBytes / (1024 * 1024)),
                         AppToastKind::error);
        co_return;  // anything else unreadable ends the attempt without a message
    }
    // No bytes means the file vanished between being chosen and being read.
    if (!bytes || !self || !self->shown())
        co_return;
    co_await cropAndUpload(std::move(*bytes));
}

QCoro::Task<> ProfileDialog::cropAndUpload(QByteArray bytes)
{
    if (!shown())
        co_return;
    QPointer<ProfileDialog> self(this);
    auto *crop = new AvatarCropDialog(std::move(bytes), upload_);
    const QVariant path = co_await account_ui::showRoute(this, crop, false);
    // An invalid or empty result means the crop ended without a picture, so the current avatar
    // stays.
    if (!self || !self->shown() || !path.isValid() || path.toString().isEmpty())
        co_return;
    // Just the draft changes: the picture is already uploaded, but the profile refers to it only
    // once save() succeeds.
    avatar_ = path.toString();
    setError(std::nullopt);
    rebuild();
}

QCoro::Task<> ProfileDialog::save()
{
    // Enter in the name and the save button both lead here; the flag lets one request run at a
    // time.
    if (saving_)
        co_return;
    // Set before rebuild(), which creates the controls disabled because of it.
    saving_ = true;
    setError(std::nullopt);
    rebuild();
    QPointer<ProfileDialog> self(this);
    std::optional<QString> failure;
    // The values are copied into the coroutine's frame before the wait, so the request does not
    // depend on the dialog staying alive. A name of blanks alone is sent as an empty string.
    const QString nickname = nickname_->text().trimmed();
    const std::optional<QString> avatar = avatar_;
    // An unset gender or birthday is sent as an empty string, while an unset avatar is passed on
    // as unset.
    const QString gender = gender_.value_or(QString());
    const QString birthday = birthday_.value_or(QString());
    try {
        co_await AuthService::instance().updateProfile(nickname, avatar, gender, birthday);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self || !self->shown())
        co_return;
    if (!failure) {
        // saving_ is left set on success, so the closing dialog accepts no further edit or save.
        // Nothing after finish() touches the dialog.
        finish(true);
        showAppToast(QStringLiteral("资料已更新"), AppToastKind::success);
        co_return;
    }
    setError(failure);
    // Cleared before rebuild(), so the controls come back enabled beside the failure line, and the
    // focus returns to the control that had it before the save.
    saving_ = false;
    rebuild();
}

#include "profile_dialog.moc"
