/*
 * Turns the controller's state into floating toolbars: flags are read first, pure functions pick
 * which bars apply and how the variation bar looks, and widgets then show the result. StateBars
 * owns the toolbars, builds each on demand and runs refresh, which updates a bar, sets its
 * visibility and finally places it. Capsule does the shared work of measuring, scaling and
 * painting a row of controls, while its subclasses supply the keys and their state. Clicks go
 * straight to the controller through a raw pointer, so the controller must outlive the bars. Sizes
 * depend on which controls are hidden, so layout has to follow refresh.
 */
#include "ui/board/board_toolbars.h"

#include "core/go_game.h"
#include "toolkit/tasks.h"
#include "ui/board/stone_disc.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

using theme::Role;
// Pixels at scale 1; setScale and paintEvent multiply the padding and spacing by the current
// scale, so both must use the same values.
constexpr int kCapsuleHeight = 46;
constexpr int kPadding = 8;
constexpr int kSpacing = 2;

// Captures icon and colour by value, because the returned function runs at later paint events,
// long after this call has ended. The icon is a centred square of 58% of the shorter side, about
// 21 px in a 36 px key, so it follows the capsule's scale without being told of it.
BarButton::Painter iconPainter(Icon icon, QColor color)
{
    return [icon, color](QPainter &p, const QRectF &r, const BarButton &) {
        const double side = std::min(r.width(), r.height()) * 0.58;
        paintIcon(p, icon, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), color);
    };
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Which toolbar, and the variation toolbar's rules

StateBarFlags stateBarFlags(const GameController &c)
{
    // Filled by position: the order must match the fields of StateBarFlags. All four are bools, so
    // a swapped pair would still compile and pick the wrong toolbar.
    return {c.setupMode(), c.reviewTrialActive(), c.trialActive(), !c.variationMoves().empty()};
}

// The order of the tests is the priority, since several flags can be set at once. With both
// trialActive and variationShown set the result is trial, and the variation bar has to wait until
// the trial flag clears.
StateBar stateBarFor(const StateBarFlags &f)
{
    if (f.setupMode)
        return StateBar::setup;
    if (f.reviewTrialActive)
        return StateBar::reviewTrial;
    if (f.trialActive)
        return StateBar::trial;
    if (f.variationShown)
        return StateBar::variation;
    return StateBar::none;
}

// Unlike stateBarFor, no flag hides another, and the order of the pushes is the order on screen.
// With trialActive and variationShown set this gives variation, then trial.
std::vector<StateBar> stackedStateBars(const StateBarFlags &f)
{
    std::vector<StateBar> bars;
    if (f.setupMode)
        bars.push_back(StateBar::setup);
    if (f.variationShown)
        bars.push_back(StateBar::variation);
    if (f.trialActive)
        bars.push_back(StateBar::trial);
    if (f.reviewTrialActive)
        bars.push_back(StateBar::reviewTrial);
    return bars;
}

// Works on plain numbers, without a controller or widgets. For step 1 of 8 the back keys are off
// and the forward keys on; for step 8 of 8 it is the reverse, and the play key offers a replay
// unless playback is still running.
VariationBarLook variationBarLook(int step, int total, bool playing, int candidates, int selectedCandidate)
{
    VariationBarLook look;
    look.backEnabled = step >= 2;
    look.forwardEnabled = step < total;
    look.pauseIcon = playing;
    // Playing wins over the position: at the last step the tip stays on pause for as long as
    // `playing` is true.
    look.playTip = playing ? QStringLiteral("暂停") : step < total ? QStringLiteral("播放") : QStringLiteral("重播");
    look.counter = QStringLiteral("%1 / %2").arg(step).arg(total);
    look.showCandidates = candidates > 1;
    // std::clamp needs its lower bound not above the upper one, so an empty list, which would give
    // the range 0 to -1, is answered with 0 instead. With 3 candidates a selected index of 5
    // becomes 2.
    look.selected = candidates > 0 ? std::clamp(selectedCandidate, 0, candidates - 1) : 0;
    return look;
}

std::vector<QString> candidateLabels(const std::vector<VariationCandidate> &candidates, int size)
{
    std::vector<QString> labels;
    labels.reserve(candidates.size());
    // One label for each candidate in the same order, so a combo box index is also the candidate's
    // index that goes back to the controller.
    for (const VariationCandidate &c : candidates)
        labels.push_back(QString::fromStdString(coordLabel(c.point, size)));
    return labels;
}

// ---------------------------------------------------------------------------------------------
// Controls and capsules

BarButton::BarButton(QSize base, Painter paint, QWidget *parent)
    : PaintedButton(parent), base_(base), paint_(std::move(paint))
{
    setCursor(Qt::PointingHandCursor);
}

// Layers go from back to front: the selection disc, then whatever the painter function draws.
void BarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(Role::accentSelected));
        const double d = std::min(width(), height()) - 2;
        p.drawEllipse(QRectF(rect()).center(), d / 2, d / 2);
    }
    // Set after the disc is drawn, so only the painter function's output fades and the disc of a
    // selected key keeps its full strength.
    if (!isEnabled())
        p.setOpacity(0.35);
    paint_(p, QRectF(rect()), *this);
}

Capsule::Capsule(Look look, QWidget *parent) : QWidget(parent), look_(look) {}

// The capsule becomes the control's parent and so its owner, while items_ keeps a plain pointer
// for layout. The order of the calls is the order from left to right, and nothing is positioned
// until setScale runs.
void Capsule::add(QWidget *control, QSize base)
{
    control->setParent(this);
    items_.push_back({control, base});
}

void Capsule::addDivider()
{
    // A null control marks a divider; it takes 9 px of the row and its line is 22 px high at scale
    // 1. There is no widget for it, so paintEvent has to draw it.
    items_.push_back({nullptr, {9, 22}});
}

// Builds, names, wires and appends one key in a single step. The returned pointer is needed only
// for keys that refresh changes later; the capsule owns the button in either case.
BarButton *Capsule::iconButton(const char *name, const QString &tip, std::function<void()> action,
                               BarButton::Painter paint, QSize base)
{
    auto *button = new BarButton(base, std::move(paint), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    add(button, base);
    return button;
}

// Sums what is shown at scale 1, whatever the current scale. The set-up bar has seven 36 px keys
// and one 9 px divider: 252 + 9, plus seven gaps of 2 and 16 of padding, gives 291 by 46.
QSize Capsule::naturalSize() const
{
    int width = 2 * kPadding;
    int shown = 0;
    for (const Item &item : items_) {
        // isHidden asks for the control's own flag, whereas isVisible would also be false while
        // the capsule itself is hidden, and the bar would then measure as empty.
        if (item.control && item.control->isHidden())
            continue;
        width += item.base.width();
        ++shown;
    }
    // Gaps lie between the shown items only, one fewer than their number; the max keeps an empty
    // row from getting a negative gap.
    width += std::max(0, shown - 1) * kSpacing;
    return {width, kCapsuleHeight};
}

// Must run again whenever a control is shown or hidden, because both the fixed size and the
// positions are worked out here and nowhere else. The constructors call it with 1 to give the bar
// a size before its first placement.
void Capsule::setScale(double scale)
{
    scale_ = scale;
    const QSize natural = naturalSize();
    setFixedSize(int(std::round(natural.width() * scale)), int(std::round(natural.height() * scale)));
    // The running position stays a double and is rounded only for each control's geometry, so
    // rounding errors don't add up along the row.
    double x = kPadding * scale;
    for (const Item &item : items_) {
        if (item.control && item.control->isHidden())
            continue;
        const double w = item.base.width() * scale;
        const double h = item.base.height() * scale;
        if (item.control) {
            item.control->setGeometry(int(std::round(x)), int(std::round((height() - h) / 2)), int(std::round(w)),
                                      int(std::round(h)));
            // The keys paint themselves from their rectangle and scale on their own; the combo box
            // is drawn by the widget style, so its font has to be set to match.
            if (auto *combo = qobject_cast<QComboBox *>(item.control))
                combo->setFont(theme::font(font(), 13 * scale, QFont::Bold));
        }
        x += w + kSpacing * scale;
    }
    update();
}

void Capsule::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The body is inset by 1 px at the top and sides and 2 px at the bottom, which leaves room
    // inside the widget for the outline and part of the shadow.
    const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -2);
    const double radius = body.height() / 2;
    // A soft shadow under the capsule.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(body.translated(0, 1).adjusted(-i * 0.3, 0, i * 0.3, i * 0.6), radius, radius);
        p.fillPath(shadow, theme::color(Role::shadow, 12));
    }
    QPainterPath capsule;
    capsule.addRoundedRect(body, radius, radius);
    if (look_ == Look::dark) {
        p.fillPath(capsule, theme::color(Role::darkCapsule));
    } else {
        p.fillPath(capsule, theme::color(Role::surface));
        p.setPen(QPen(theme::color(Role::border), 1));
        p.drawPath(capsule);
    }
    // Dividers between controls.
    double x = kPadding * scale_;
    p.setPen(QPen(look_ == Look::dark ? theme::color(Role::onAccent, 70) : theme::color(Role::borderStrong), 1));
    for (const Item &item : items_) {
        if (item.control && item.control->isHidden())
            continue;
        const double w = item.base.width() * scale_;
        if (!item.control) {
            const double h = item.base.height() * scale_;
            p.drawLine(QPointF(x + w / 2, (height() - h) / 2), QPointF(x + w / 2, (height() + h) / 2));
        }
        x += w + kSpacing * scale_;
    }
}

// ---------------------------------------------------------------------------------------------
// The set-up toolbar

SetupToolbar::SetupToolbar(GameController *c, std::function<void()> finishSetup, QWidget *parent)
    : Capsule(Look::light, parent)
{
    setObjectName(QStringLiteral("setupBar"));
    // Makes one painter for each colour, with `black` stored in the inner function because it runs
    // only at paint time.
    auto discPainter = [](bool black) {
        return [black](QPainter &p, const QRectF &r, const BarButton &) {
            paintDisc(p, r.center(), std::min(r.width(), r.height()) * 0.27, black);
        };
    };
    black_ = iconButton(
        "setupBlack", QStringLiteral("放黑子"), [c] { c->setSetupBrush(Stone::black); }, discPainter(true));
    white_ = iconButton(
        "setupWhite", QStringLiteral("放白子"), [c] { c->setSetupBrush(Stone::white); }, discPainter(false));
    eraser_ = iconButton(
        "setupEraser", QStringLiteral("擦掉"), [c] { c->setSetupBrush(Stone::empty); },
        [](QPainter &p, const QRectF &r, const BarButton &b) {
            const double side = std::min(r.width(), r.height()) * 0.58;
            paintIcon(p, Icon::backspace, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                      theme::color(b.selected ? Role::accent : Role::iconInk));
        });
    addDivider();
    undo_ = iconButton(
        "setupUndo", QStringLiteral("撤回上一步"), [c] { c->undoSetup(); },
        iconPainter(Icon::undo, theme::color(Role::iconInk)));
    iconButton(
        "setupClear", QStringLiteral("清空棋盘"), [c] { c->clearSetupBoard(); },
        iconPainter(Icon::sweep, theme::color(Role::iconInk)));
    iconButton(
        "setupCancel", QStringLiteral("取消摆棋"), [c] { c->cancelSetup(); },
        iconPainter(Icon::close, theme::color(Role::iconInk)));
    iconButton("setupDone", QStringLiteral("摆好了"), std::move(finishSetup),
               [](QPainter &p, const QRectF &r, const BarButton &) {
                   const double d = std::min(r.width(), r.height()) - 2;
                   p.setPen(Qt::NoPen);
                   p.setBrush(theme::color(Role::accent));
                   p.drawEllipse(r.center(), d / 2, d / 2);
                   const double side = d * 0.6;
                   paintIcon(p, Icon::check, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                             theme::color(Role::onAccent));
               });
    setScale(1);
}

// Reads the brush back from the controller instead of trusting the click, so one brush key at most
// is marked, however the brush was changed.
void SetupToolbar::refresh(const GameController &c)
{
    black_->selected = c.setupBrush() == Stone::black;
    white_->selected = c.setupBrush() == Stone::white;
    eraser_->selected = c.setupBrush() == Stone::empty;
    undo_->setEnabled(c.canUndoSetup());
    // `selected` is a plain field, and setting it schedules no repaint.
    for (BarButton *b : {black_, white_, eraser_})
        b->update();
}

// ---------------------------------------------------------------------------------------------
// The variation toolbar

VariationToolbar::VariationToolbar(GameController *c, QWidget *parent) : Capsule(Look::dark, parent), c_(c)
{
    setObjectName(QStringLiteral("variationBar"));
    const QColor white = theme::color(Role::onAccent);
    first_ = iconButton(
        "variationFirst", QStringLiteral("回到第一手"), [c] { c->variationFirst(); },
        iconPainter(Icon::firstPage, white));
    prev_ = iconButton(
        "variationPrev", QStringLiteral("上一手"), [c] { c->variationPrev(); }, iconPainter(Icon::chevronLeft, white));
    // The controller notifies before its timer runs: the key shows the new state at once.
    play_ = iconButton(
        "variationPlay", QStringLiteral("播放"),
        [this, c] {
            c->variationTogglePlay();
            refresh(*c);
        },
        [](QPainter &p, const QRectF &r, const BarButton &b) {
            const double side = std::min(r.width(), r.height()) * 0.58;
            paintIcon(p, b.alt ? Icon::pause : Icon::play,
                      QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                      theme::color(Role::onAccent));
        });
    next_ = iconButton(
        "variationNext", QStringLiteral("下一手"), [c] { c->variationNext(); }, iconPainter(Icon::chevronRight, white));
    last_ = iconButton(
        "variationLast", QStringLiteral("跳到最后"), [c] { c->variationLast(); }, iconPainter(Icon::lastPage, white));
    // A BarButton serves as a label here: its text is painted at 13.5 for a height of 36 and
    // shrinks in step with the capsule.
    counter_ = new BarButton({64, 36}, [](QPainter &p, const QRectF &r, const BarButton &b) {
        p.setPen(theme::color(Role::onAccent));
        p.setFont(theme::font(b.font(), 13.5 * r.height() / 36, QFont::Bold));
        p.drawText(r, Qt::AlignCenter, b.text());
    });
    counter_->setObjectName(QStringLiteral("variationCounter"));
    // Keeps the counter from taking clicks as a button would.
    counter_->setAttribute(Qt::WA_TransparentForMouseEvents);
    add(counter_, {64, 36});

    candidates_ = new QComboBox;
    candidates_->setObjectName(QStringLiteral("variationCandidates"));
    candidates_->setFocusPolicy(Qt::NoFocus);
    candidates_->setCursor(Qt::PointingHandCursor);
    // `activated` comes only from a choice by the user, not from the setCurrentIndex call in
    // refresh, so showing the controller's selection doesn't select it again.
    connect(candidates_, &QComboBox::activated, this, [this](int index) { c_->selectVariationCandidate(index); });
    add(candidates_, {72, 30});

    iconButton(
        "variationClose", QStringLiteral("退出演示"), [c] { c->stopVariation(); }, iconPainter(Icon::close, white));
    setScale(1);
}

// Can change the bar's width: hiding the candidate list takes it from 382 to 308 at scale 1, so
// the owner has to lay the bar out again afterwards, as StateBars::refresh does.
void VariationToolbar::refresh(const GameController &c)
{
    const auto candidates = c.variationCandidates();
    const auto look = variationBarLook(c.variationStep(), int(c.variationMoves().size()), c.variationPlaying(),
                                       int(candidates.size()), c.selectedCandidate());
    first_->setEnabled(look.backEnabled);
    prev_->setEnabled(look.backEnabled);
    next_->setEnabled(look.forwardEnabled);
    last_->setEnabled(look.forwardEnabled);
    play_->alt = look.pauseIcon;
    play_->setToolTip(look.playTip);
    counter_->setText(look.counter);
    candidates_->setVisible(look.showCandidates);
    if (look.showCandidates) {
        // Clearing and refilling the list moves its current index; the blocker keeps those passing
        // changes from reaching listeners until the block ends.
        const QSignalBlocker quiet(candidates_);
        const auto labels = candidateLabels(candidates, c.size());
        QStringList items;
        for (const QString &label : labels)
            items << label;
        QStringList present;
        for (int i = 0; i < candidates_->count(); ++i)
            present << candidates_->itemText(i);
        // Refills the list only when the labels differ, so stepping through a variation leaves the
        // combo box's items alone.
        if (present != items) {
            candidates_->clear();
            candidates_->addItems(items);
        }
        candidates_->setCurrentIndex(look.selected);
    }
    // `alt` is a plain field like `selected`, so the swap between play and pause needs an explicit
    // repaint.
    play_->update();
}

// ---------------------------------------------------------------------------------------------
// The trial and review-trial toolbars

TrialToolbar::TrialToolbar(GameController *c, bool review, QWidget *parent)
    : Capsule(Look::dark, parent), review_(review)
{
    // The prefix keeps the object names of the two variants apart, since StateBars can hold one of
    // each at the same time.
    const QString prefix = review ? QStringLiteral("reviewTrial") : QStringLiteral("trial");
    setObjectName(prefix + QStringLiteral("Bar"));
    undo_ = new BarButton({76, 32}, [](QPainter &p, const QRectF &r, const BarButton &b) {
        // All offsets below are for a height of 32 and scale with s. The icon covers 10 to 26 px
        // from the left and the text starts at 30, which leaves a gap of 4.
        const double s = r.height() / 32;
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(Role::onAccent, 36));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2 - 1, r.height() / 2 - 1);
        paintIcon(p, Icon::undo, QRectF(r.left() + 10 * s, r.center().y() - 8 * s, 16 * s, 16 * s),
                  theme::color(Role::onAccent));
        p.setPen(theme::color(Role::onAccent));
        p.setFont(theme::font(b.font(), 13 * s, QFont::Bold));
        p.drawText(r.adjusted(30 * s, 0, -8 * s, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("撤销"));
    });
    undo_->setObjectName(prefix + QStringLiteral("Undo"));
    undo_->setToolTip(QStringLiteral("撤销"));
    // `review` is captured by value, so each instance keeps calling its own pair of controller
    // methods.
    connect(undo_, &QAbstractButton::clicked, this,
            [c, review] { c->startShown(review ? c->reviewTrialUndo() : c->trialUndo(), QStringLiteral("撤销试下")); });
    add(undo_, {76, 32});
    iconButton(
        review ? "reviewTrialClose" : "trialClose", QStringLiteral("结束试下"),
        [c, review] { c->startShown(review ? c->reviewExitTrial() : c->exitTrial(), QStringLiteral("结束试下")); },
        iconPainter(Icon::close, theme::color(Role::onAccent)));
    setScale(1);
}

void TrialToolbar::refresh(const GameController &c)
{
    undo_->setEnabled(review_ ? c.canReviewTrialUndo() : c.canTrialUndo());
}

// ---------------------------------------------------------------------------------------------
// The strip and the stack

StateBars::StateBars(GameController *c, Form form, std::function<void()> finishSetup, QWidget *parent)
    : QWidget(parent), c_(c), form_(form)
{
    setObjectName(form == Form::strip ? QStringLiteral("stateBarStrip") : QStringLiteral("stateBarStack"));
    finishSetup_ = std::move(finishSetup);
}

// A lookup that never creates anything, which lets refresh hide a bar without building it first
// and lets the const stackHeight use it.
Capsule *StateBars::built(StateBar bar) const
{
    switch (bar) {
    case StateBar::setup:
        return setup_;
    case StateBar::variation:
        return variation_;
    case StateBar::trial:
        return trial_;
    case StateBar::reviewTrial:
        return reviewTrial_;
    case StateBar::none:
        break;
    }
    return nullptr;
}

// Each toolbar is built, hidden, the first time it is needed: the first frame shows none of them.
Capsule *StateBars::toolbar(StateBar bar)
{
    // After this return `bar` is one of the four real toolbars, so `made` is set by the switch and
    // can be used without a null test.
    if (Capsule *existing = built(bar); existing || bar == StateBar::none)
        return existing;
    Capsule *made = nullptr;
    switch (bar) {
    case StateBar::setup:
        made = setup_ = new SetupToolbar(c_, finishSetup_, this);
        break;
    case StateBar::variation:
        made = variation_ = new VariationToolbar(c_, this);
        break;
    case StateBar::trial:
        made = trial_ = new TrialToolbar(c_, false, this);
        break;
    case StateBar::reviewTrial:
        made = reviewTrial_ = new TrialToolbar(c_, true, this);
        break;
    case StateBar::none:
        break;
    }
    made->hide();
    return made;
}

// The one way from controller state to screen; nothing here subscribes to the controller, so it
// must be called after a change of state. Both forms reduce to the list shown_, and the rest works
// from that list.
void StateBars::refresh()
{
    const StateBarFlags flags = stateBarFlags(*c_);
    if (form_ == Form::strip) {
        const StateBar bar = stateBarFor(flags);
        shown_ = bar == StateBar::none ? std::vector<StateBar>{} : std::vector<StateBar>{bar};
    } else {
        shown_ = stackedStateBars(flags);
    }
    for (StateBar bar : {StateBar::setup, StateBar::variation, StateBar::trial, StateBar::reviewTrial}) {
        const bool on = std::find(shown_.begin(), shown_.end(), bar) != shown_.end();
        // Only a bar that is to be shown may be created; one that is off and was never built gives
        // null and is skipped.
        Capsule *capsule = on ? toolbar(bar) : built(bar);
        if (!capsule)
            continue;
        // A hidden bar isn't refreshed and may hold old values, which is why the update comes
        // before setVisible makes it appear.
        if (on)
            capsule->refresh(*c_);
        capsule->setVisible(on);
    }
    // Comes last because the updates above may have hidden or shown controls, and with them
    // changed the natural sizes.
    place();
}

void StateBars::setBottomPad(double pad)
{
    if (pad == bottomPad_)
        return;
    bottomPad_ = pad;
    place();
}

// Counts each bar at its natural height of 46 plus 8, so two bars give 108. place() never scales
// above 1, so the bars need no more than this, and less when a narrow width shrinks them.
int StateBars::stackHeight() const
{
    int h = 0;
    for (StateBar bar : shown_)
        h += built(bar)->naturalSize().height() + 8;  // refresh built every bar it shows
    return h;
}

void StateBars::setBarBackground(bool on)
{
    if (background_ != on) {
        background_ = on;
        update();
    }
}

void StateBars::paintEvent(QPaintEvent *)
{
    if (!background_)
        return;
    QPainter p(this);
    p.fillRect(rect(), theme::color(Role::surface));
    p.fillRect(QRect(0, 0, width(), 1), theme::color(Role::border));
}

void StateBars::resizeEvent(QResizeEvent *)
{
    place();
}

// Needs shown_ to be current, and runs on refresh, on resize and on a new bottom pad. Both forms
// set the scale first and then move the bar, since centring uses the size that setScale has just
// fixed.
void StateBars::place()
{
    if (form_ == Form::strip) {
        if (shown_.empty())
            return;
        Capsule *bar = toolbar(shown_.front());
        const QSize natural = bar->naturalSize();
        const double roomW = width() - 24.0;
        const double roomH = height() - 8.0 - bottomPad_;
        // The tighter of the two directions decides, and a bar is never enlarged. A 382 px bar in
        // a strip 300 wide has 276 px of room, so its scale is about 0.72. The lower bound of 0.1
        // keeps the scale positive when the strip is smaller than its margins.
        const double scale = std::clamp(std::min(roomW / natural.width(), roomH / natural.height()), 0.1, 1.0);
        bar->setScale(scale);
        const double top = 8 + (roomH - bar->height()) / 2;
        bar->move(int((width() - bar->width()) / 2), int(top));
        return;
    }
    int y = 0;
    for (StateBar bar : shown_) {
        Capsule *capsule = toolbar(bar);
        const QSize natural = capsule->naturalSize();
        // Only the width limits the scale here; the height simply adds up from bar to bar.
        const double scale = std::clamp((width() - 24.0) / natural.width(), 0.1, 1.0);
        capsule->setScale(scale);
        capsule->move((width() - capsule->width()) / 2, y);
        // Advances by the scaled height, so a shrunken bar doesn't leave a larger gap below it.
        y += capsule->height() + 8;
    }
}
