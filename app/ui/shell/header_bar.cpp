/*
 * Builds the bar's widgets once in the constructor; after that they are restyled, relabelled,
 * enabled, shown or hidden in place. Clicks look up their function in actions_ at click time,
 * while the enabled look is computed in refresh(), so the owner fills actions() first and then
 * calls refresh(). Visibility follows the width in applyWidth(), which runs on a resize and at the
 * end of a refresh. The menus are built anew for each opening from the state of that moment, go
 * through popup() and are deleted on closing, which also turns openMenu_ null.
 */
#include "ui/shell/header_bar.h"

#include "controller/game_controller.h"
#include "services/account/auth_service.h"
#include "services/account/avatar_rules.h"
#include "services/speech/sound_service.h"
#include "ui/account/avatar_widget.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fitting_label.h"
#include "ui/kit/plain_tooltip.h"
#include "ui/kit/theme.h"
#include "ui/shell/header_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

QColor green()
{
    // Looked up on each call rather than kept in a constant, so a menu built later uses the colour
    // the theme gives at that time.
    return theme::color(theme::Role::accent);
}
QColor grey()
{
    return theme::color(theme::Role::mutedText);
}
QColor red()
{
    return theme::color(theme::Role::danger);
}

Icon modeIcon(header::Mode mode)
{
    switch (mode) {
    case header::Mode::vsAI:
        return Icon::robot;
    case header::Mode::freePlay:
        return Icon::people;
    case header::Mode::study:
        return Icon::school;
    }
    // Reached only by a value outside the enum. Leaving out a default label lets the compiler warn
    // when a new mode has no case.
    return Icon::school;
}

// A menu entry's icon: the drawing a pixel inside its 20-pixel square.
QIcon menuIcon(Icon icon, const QColor &colour)
{
    return makeIcon(icon, colour, 20, 1);
}

QMenu *newMenu(QWidget *parent)
{
    QMenu *menu = cardMenu(parent);
    // Closing deletes the menu together with its actions and their connections, so it must not be
    // kept for a second showing. Qt defers the deletion to the event loop, so a handler that runs
    // while the menu closes still finds it alive.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

// An entry that runs `action`, disabled when there is none.
QAction *entry(QMenu *menu, Icon icon, const QString &text, const std::function<void()> &action,
               const QColor &iconColour = green())
{
    QAction *a = menu->addAction(menuIcon(icon, iconColour), text);
    // An empty std::function converts to false and greys the entry out. Otherwise the lambda below
    // holds its own copy of the function, so a change in actions_ while the menu is open does not
    // reach this entry.
    a->setEnabled(bool(action));
    if (action)
        QObject::connect(a, &QAction::triggered, menu, [action] { action(); });
    return a;
}

// Where a menu's own entries put their icon and their text (the style sheet's QMenu::item and
// QMenu::icon rules): an entry drawn by a widget of its own lines up with them.
constexpr int kMenuIconLeft = 12;
constexpr int kMenuTextLeft = 40;

// An entry drawn by a widget: `leading` (an icon or the avatar) in the icon column and `text` in the
// text column, the row styled by its object name. A click runs `action` and closes the menu.
QWidgetAction *widgetEntry(QMenu *menu, QWidget *leading, int leadingLeft, const QString &text, const QFont &font,
                           const char *objectName, const std::function<void()> &action)
{
    auto *entry = new QWidgetAction(menu);
    entry->setText(text);
    entry->setEnabled(bool(action));
    auto *row = new QPushButton;
    row->setObjectName(QString::fromLatin1(objectName));
    // The row needs its own flag: it is what the user sees and clicks, while the flag on the
    // action stops entry->trigger() from emitting.
    row->setEnabled(bool(action));
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(36);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(leadingLeft, 0, 18, 0);
    // The gap that puts the text at kMenuTextLeft: for the 16 px icon at 12 it is 40 - 12 - 16 =
    // 12. `leading` must have a fixed width, because a widget's default maximumWidth() is 16777215
    // and would make the gap hugely negative.
    layout->setSpacing(kMenuTextLeft - leadingLeft - leading->maximumWidth());
    // Lets hovers and clicks over the icon reach the row's button; the label below needs the same.
    leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(leading);
    // A long nickname is cut with an ellipsis at the width the label is given, at most 180 px.
    const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    // QFont::pixelSize() is -1 for a font set in points, hence the conversion above at 96 dpi: 9
    // pt gives 12 px.
    auto *label = new FittingLabel(pixelSize);  // cut, never made smaller
    label->setFullText(text);
    label->setFont(font);
    label->setMinimumWidth(10);
    label->setMaximumWidth(180);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label, 1);
    // The action takes ownership of the row, which already owns the leading widget and the label
    // through its layout, so all of them go when the menu is deleted.
    entry->setDefaultWidget(row);
    QObject::connect(row, &QPushButton::clicked, menu, [menu, entry] {
        // A button inside a QWidgetAction neither triggers the action nor closes the menu by
        // itself, so both are done here. The action runs first, while the menu is still open.
        entry->trigger();
        menu->close();
    });
    if (action)
        QObject::connect(entry, &QAction::triggered, menu, [action] { action(); });
    menu->addAction(entry);
    return entry;
}

// The account's deletion, icon and text in red.
QAction *dangerEntry(QMenu *menu, Icon icon, const QString &text, const std::function<void()> &action)
{
    // A plain QAction can have a tinted icon, but its text takes the menu's common style; red text
    // therefore needs a row of its own, reached by the style sheet through its object name.
    auto *mark = new QLabel;
    mark->setPixmap(iconPixmap(icon, red(), 16));
    mark->setFixedSize(16, 16);
    return widgetEntry(menu, mark, kMenuIconLeft, text, menu->font(), "dangerEntry", action);
}

}  // namespace

HeaderBar::HeaderBar(GameController *controller, SoundService *sound, QWidget *parent)
    : QWidget(parent), c_(controller), sound_(sound)
{
    setObjectName(QStringLiteral("headerBar"));
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 12, 0);
    row->setSpacing(8);

    logo_ = new LogoMark(this);
    row->addWidget(logo_);
    titleBox_ = new QWidget(this);
    auto *titles = new QVBoxLayout(titleBox_);
    titles->setContentsMargins(2, 0, 0, 0);
    titles->setSpacing(0);
    title_ = new QLabel(QStringLiteral("栖岚围棋 · Quorvel"), titleBox_);
    title_->setFont(theme::font(font(), 16, QFont::Bold));
    subtitle_ = new QLabel(QStringLiteral("AI 围棋私教"), titleBox_);
    subtitle_->setFont(theme::font(font(), 11));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    row->addWidget(titleBox_);
    shortTitle_ = new QLabel(this);
    shortTitle_->setObjectName(QStringLiteral("headerShortTitle"));
    shortTitle_->setFont(theme::font(font(), 15, QFont::Bold));
    // The same 88 px is the limit applyWidth() cuts the text to; change both together.
    shortTitle_->setMaximumWidth(88);
    row->addWidget(shortTitle_);
    for (QLabel *label : {title_, subtitle_, shortTitle_})
        label->setProperty("look", QStringLiteral("onBrand"));
    // Has to follow the loop, which gave the subtitle the brighter look as well.
    subtitle_->setProperty("look", QStringLiteral("onBrandMuted"));

    // This stretch and the equal one after the pill share the spare width, so the pill sits midway
    // between the title and the buttons, not at the centre of the bar.
    row->addStretch(1);
    mode_ = new ModePill(this);
    mode_->setObjectName(QStringLiteral("mode-picker"));
    connect(mode_, &QAbstractButton::clicked, this, &HeaderBar::showModeMenu);
    row->addWidget(mode_);
    row->addStretch(1);

    // Each call appends to the row, so the order of the calls below is the order on the bar from
    // left to right.
    auto button = [&](Icon icon, const QString &tip, const char *name) {
        auto *b = new HeaderIconButton(icon, tip, this);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        return b;
    };
    focus_ = button(Icon::fullscreen, header::focusToggleTip(false), "headerFocus");
    history_ = button(Icon::history, QStringLiteral("对局历史"), "headerHistory");
    bell_ = button(Icon::bell, QStringLiteral("消息"), "headerBell");
    open_ = button(Icon::folderOpen, QStringLiteral("打开棋谱"), "headerOpen");
    save_ = button(Icon::save, QStringLiteral("保存棋谱"), "headerSave");
    soundButton_ = button(Icon::musicNote, QString(), "headerSound");
    // This button is created without a tooltip and shows only an icon, so its name for screen
    // readers is given explicitly.
    soundButton_->setAccessibleName(QStringLiteral("音效设置"));
    more_ = button(Icon::moreVert, QStringLiteral("更多"), "headerMore");
    feedback_ = button(Icon::feedback, QStringLiteral("意见反馈"), "headerFeedback");
    about_ = button(Icon::info, QStringLiteral("关于与更新"), "headerAbout");
    account_ = button(Icon::login, QStringLiteral("登录"), "headerAccount");
    // An image avatar covers the button's person icon, which stays as the fallback underneath.
    accountImage_ = new AvatarView(
        std::nullopt, [](QPainter &, const QRectF &) {}, 28, Qt::transparent, 8.0, account_);
    accountImage_->setObjectName(QStringLiteral("headerAccountImage"));
    accountImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred in the 36 px button: (36 - 28) / 2 = 4 on each side. It is a child of the button and
    // not in a layout, so it has to be placed by hand.
    accountImage_->setGeometry(4, 4, 28, 28);
    accountImage_->hide();

    // Binds a click to a member of Actions, not to the function it holds now: actions_ is still
    // empty during construction and is read at each click. The check matters because calling an
    // empty std::function throws.
    auto run = [this](std::function<void()> Actions::*member) {
        return [this, member] {
            if (const auto &action = actions_.*member)
                action();
        };
    };
    connect(focus_, &QAbstractButton::clicked, this, run(&Actions::toggleFocus));
    connect(history_, &QAbstractButton::clicked, this, run(&Actions::openHistory));
    connect(bell_, &QAbstractButton::clicked, this, run(&Actions::openNotices));
    connect(open_, &QAbstractButton::clicked, this, run(&Actions::openGame));
    connect(save_, &QAbstractButton::clicked, this, run(&Actions::saveGame));
    connect(soundButton_, &QAbstractButton::clicked, this, run(&Actions::openSound));
    connect(feedback_, &QAbstractButton::clicked, this, run(&Actions::feedback));
    connect(more_, &QAbstractButton::clicked, this, &HeaderBar::showMoreMenu);
    connect(about_, &QAbstractButton::clicked, this, &HeaderBar::showAboutMenu);
    connect(account_, &QAbstractButton::clicked, this, [this] {
        // Asked at the click, so the choice between menu and sign-in is right even when the login
        // state changed after the last refresh().
        if (AuthService::instance().isLoggedIn())
            showAccountMenu();
        else if (actions_.signIn)
            actions_.signIn();
    });
    // No action is set yet, so this leaves the buttons that go through setAction() disabled until
    // the owner fills actions() and refreshes again.
    refresh(false);
}

void HeaderBar::setAction(QWidget *button, const std::function<void()> &action)
{
    button->setEnabled(bool(action));
}

void HeaderBar::refresh(bool focusMode)
{
    // Kept for showMoreMenu(), which needs it for the focus entry's icon and text between
    // refreshes.
    focusMode_ = focusMode;
    const header::Steps steps = header::stepsFor(width());
    // c_ is a QPointer and turns null when the controller is destroyed; the pill then keeps its
    // last look.
    if (c_) {
        const header::Mode mode = header::currentMode(c_->studyMode(), c_->mode() == GameMode::vsAI);
        mode_->setLook(modeIcon(mode), steps.compact ? header::modeShortLabel(mode) : header::modeLabel(mode),
                       steps.compact);
        // The enabled state is computed only here, not in applyWidth(), so a change in reviewing
        // or analysing shows after the next refresh().
        mode_->setEnabled(bool(actions_.chooseMode)
                          && header::modePickerEnabled({.reviewing = c_->reviewing(), .analysing = c_->analysing()}));
    }
    focus_->setIcon(focusMode ? Icon::exitFullscreen : Icon::fullscreen);
    focus_->setToolTip(header::focusToggleTip(focusMode));
    // Without a sound service the button shows the "off" icon.
    soundButton_->setIcon(sound_ && sound_->bgmOn() ? Icon::musicNote : Icon::musicOff);
    setAction(focus_, actions_.toggleFocus);
    setAction(history_, actions_.openHistory);
    setAction(bell_, actions_.openNotices);
    setAction(open_, actions_.openGame);
    setAction(save_, actions_.saveGame);
    setAction(soundButton_, actions_.openSound);
    setAction(feedback_, actions_.feedback);

    const AuthService &auth = AuthService::instance();
    if (auth.isLoggedIn()) {
        account_->setEnabled(true);
        account_->setToolTip(plainToolTip(header::accountTooltip(auth.nickname())));
        account_->setIcon(Icon::person);
        // A text avatar is drawn in place of the icon, and an empty glyph brings the icon back.
        // The dereference relies on isTextAvatar() being false when there is no avatar.
        account_->setGlyph(avatar_rules::isTextAvatar(auth.avatar()) ? *auth.avatar() : QString());
        const bool image = avatar_rules::isImageAvatar(auth.avatar());
        // Skipped when nothing changed, so frequent refreshes leave the displayed picture alone.
        if (image && accountImage_->value() != auth.avatar())
            accountImage_->setValue(auth.avatar());
        accountImage_->setVisible(image);
    } else {
        account_->setEnabled(bool(actions_.signIn));
        account_->setToolTip(QStringLiteral("登录"));
        account_->setIcon(Icon::login);
        // Clears what a signed-in account left behind; otherwise its text avatar would still cover
        // the login icon.
        account_->setGlyph(QString());
        accountImage_->hide();
    }
    applyWidth();
}

void HeaderBar::applyWidth()
{
    // At 1000 px the full title and all the shortcuts show and more_ is hidden. At 800 the history
    // group gives way to more_. At 650 the short title replaces the full one, and the focus and
    // sound buttons go too. The logo, pill, bell and account button stay at every width.
    const header::Steps steps = header::stepsFor(width());
    titleBox_->setVisible(steps.fullTitle);
    shortTitle_->setVisible(!steps.fullTitle);
    if (!steps.fullTitle)
        shortTitle_->setText(shortTitle_->fontMetrics().elidedText(QStringLiteral("栖岚围棋"), Qt::ElideRight, 88));
    focus_->setVisible(steps.focusToggle);
    soundButton_->setVisible(steps.sound);
    for (QWidget *w : {static_cast<QWidget *>(history_), static_cast<QWidget *>(open_), static_cast<QWidget *>(save_),
                       static_cast<QWidget *>(feedback_), static_cast<QWidget *>(about_)})
        w->setVisible(steps.history);
    more_->setVisible(steps.more);
    if (c_) {
        // Repeated from refresh() because a resize alone can cross the compact limit, which
        // changes both the pill's text and its size.
        const header::Mode mode = header::currentMode(c_->studyMode(), c_->mode() == GameMode::vsAI);
        mode_->setLook(modeIcon(mode), steps.compact ? header::modeShortLabel(mode) : header::modeLabel(mode),
                       steps.compact);
    }
}

void HeaderBar::setBellDot(bool on)
{
    bell_->setDot(on);
}

void HeaderBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Children paint after their parent, so the translucent shapes of the logo, pill and buttons
    // blend with this gradient.
    p.fillRect(rect(), theme::brandGradient(QRectF(rect())));
}

void HeaderBar::resizeEvent(QResizeEvent *)
{
    applyWidth();
}

void HeaderBar::mousePressEvent(QMouseEvent *event)
{
    // Qt hands a press that a child ignores to its parent, so a tap on the logo or the title text
    // counts as background too.
    if (event->button() == Qt::LeftButton)
        emit backgroundTapped();
}

void HeaderBar::popup(QMenu *menu, QWidget *under, int gap)
{
    openMenu_ = menu;
    // Under the button's left edge, moved left as far as needed to stay inside the window.
    QPoint at = under->mapTo(window(), QPoint(0, under->height() + gap));
    // Keeps 4 px free at the right: in a 1000 px window a 200 px menu under a button at x = 900
    // opens at 1000 - 200 - 4 = 796. The outer qMax wins when the menu is wider than the window,
    // which pins it to the left edge. The minimum width is compared as well, since the size hint
    // may be smaller than it.
    at.setX(qMax(0, qMin(at.x(), window()->width() - qMax(menu->sizeHint().width(), menu->minimumWidth()) - 4)));
    // popup() returns at once, unlike exec(), so callers must have filled the menu before they get
    // here.
    menu->popup(window()->mapToGlobal(at));
}

void HeaderBar::showModeMenu()
{
    if (!c_ || !actions_.chooseMode)
        return;
    const header::Mode current = header::currentMode(c_->studyMode(), c_->mode() == GameMode::vsAI);
    QMenu *menu = newMenu(this);
    menu->setObjectName(QStringLiteral("modeMenu"));
    for (header::Mode mode : header::modeEntries()) {
        const bool isCurrent = mode == current;
        QAction *a = menu->addAction(menuIcon(modeIcon(mode), isCurrent ? green() : grey()), header::modeLabel(mode));
        // The style sheet draws the checked entry in the product green; the menu shows no check mark.
        a->setCheckable(isCurrent);
        a->setChecked(isCurrent);
        if (isCurrent) {
            QFont bold = menu->font();
            bold.setBold(true);
            a->setFont(bold);
        }
        // Choosing the current mode just closes the menu. The function is read from actions_ again
        // when triggered, unlike in entry(), which copies it.
        connect(a, &QAction::triggered, this, [this, mode, isCurrent] {
            if (!isCurrent && actions_.chooseMode)
                actions_.chooseMode(mode);
        });
    }
    // As wide as the pill it opens from.
    menu->setMinimumWidth(mode_->width());
    popup(menu, mode_);
}

void HeaderBar::showMoreMenu()
{
    // From 900 px up the button is hidden and the bar shows these features itself, so there is
    // nothing to open.
    if (!more_->isVisible() || !window())
        return;
    QMenu *menu = newMenu(this);
    menu->setObjectName(QStringLiteral("moreMenu"));
    menu->setMinimumWidth(208);
    menu->setMaximumWidth(260);
    // The list is fixed at the width of this moment; resizing the window does not rebuild an open
    // menu.
    for (header::MoreEntry e : header::moreEntries(width())) {
        const QString text = header::moreEntryText(e, focusMode_);
        switch (e) {
        case header::MoreEntry::focusToggle:
            entry(menu, focusMode_ ? Icon::exitFullscreen : Icon::fullscreen, text, actions_.toggleFocus);
            break;
        case header::MoreEntry::sound:
            entry(menu, sound_ && sound_->bgmOn() ? Icon::musicNote : Icon::musicOff, text, actions_.openSound);
            break;
        case header::MoreEntry::history:
            entry(menu, Icon::history, text, actions_.openHistory);
            break;
        case header::MoreEntry::openGame:
            entry(menu, Icon::folderOpen, text, actions_.openGame);
            break;
        case header::MoreEntry::saveGame:
            entry(menu, Icon::save, text, actions_.saveGame);
            break;
        case header::MoreEntry::feedback:
            entry(menu, Icon::feedback, text, actions_.feedback);
            break;
        case header::MoreEntry::about:
            entry(menu, Icon::info, text, actions_.about);
            break;
        case header::MoreEntry::checkUpdate:
            entry(menu, Icon::systemUpdate, text, actions_.checkUpdate);
            break;
        }
    }
    popup(menu, more_, 6);
}

void HeaderBar::showAboutMenu()
{
    QMenu *menu = newMenu(this);
    menu->setObjectName(QStringLiteral("aboutMenu"));
    // Both texts also stand in header::moreEntryText() for the narrow layout; keep them the same.
    entry(menu, Icon::info, QStringLiteral("关于栖岚围棋"), actions_.about);
    entry(menu, Icon::systemUpdate, QStringLiteral("检查更新"), actions_.checkUpdate);
    popup(menu, about_);
}

void HeaderBar::showAccountMenu()
{
    // Reached from the account button only while signed in, so nothing here handles the signed-out
    // state.
    const AuthService &auth = AuthService::instance();
    QMenu *menu = newMenu(this);
    menu->setObjectName(QStringLiteral("accountMenu"));
    menu->setMinimumWidth(200);
    // A taller card: the avatar (a green person when there is none) and the nickname in bold.
    constexpr int avatarSide = 26;
    auto *avatar = new AvatarView(
        auth.avatar(),
        [](QPainter &p, const QRectF &box) { paintIcon(p, Icon::person, box.adjusted(4, 4, -4, -4), green()); },
        avatarSide);
    QFont bold = theme::font(menu->font(), 15, QFont::Bold);
    // Starts at 40 - 8 - 26 = 6, so the avatar ends 8 px before the column where the other entries
    // have their text.
    QWidgetAction *profile =
        widgetEntry(menu, avatar, kMenuTextLeft - 8 - avatarSide, header::accountMenuName(auth.nickname()), bold,
                    "profileEntry", actions_.openProfile);
    // Raises the 36 px minimum that widgetEntry() gave the row.
    profile->defaultWidget()->setMinimumHeight(48);
    menu->addSeparator();
    entry(menu, Icon::trend, QStringLiteral("成长报告"), actions_.openGrowth);
    menu->addSeparator();
    entry(menu, Icon::lock, header::passwordEntryText(auth.hasPassword()), actions_.changePassword);
    // Only the icon is red here; the text keeps the menu's normal colour, unlike the deletion
    // entry below.
    entry(menu, Icon::logout, QStringLiteral("退出登录"), actions_.logout, red());
    menu->addSeparator();
    dangerEntry(menu, Icon::personRemove, QStringLiteral("注销账号"), actions_.deleteAccount);
    popup(menu, account_);
}
