#include "toolkit/root_navigator.h"

#include "toolkit/completer.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace toolkit {

namespace {

constexpr int kRouteMargin = 24;

// A field the user types into, ready for it.
bool takesTyping(const QWidget *widget)
{
    if (!widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

// Every scrolled area `control` lies in scrolls it wholly into sight: a scroll area's widget, and
// a widget a list holds in one of its rows (an index widget the list itself never scrolls to).
void showWhole(QWidget *control)
{
    constexpr int margin = 8;
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(control, margin, margin);
        } else if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            const QWidget *port = area->viewport();
            if (!port->isAncestorOf(control))
                continue;
            const QRect at(control->mapTo(port, QPoint(0, 0)), control->size());
            QScrollBar *bar = area->verticalScrollBar();
            if (at.bottom() >= port->height())
                bar->setValue(bar->value() + at.bottom() - port->height() + 1 + margin);
            else if (at.top() < 0)
                bar->setValue(bar->value() + at.top() - margin);
        }
        if (w->isWindow())
            return;
    }
}

// The rounded card a route sits on; it swallows presses so that they never reach the barrier.
class RouteCard : public QWidget {
public:
    RouteCard(qreal radius, QColor color, QWidget *parent) : QWidget(parent), radius_(radius), color_(color) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }

private:
    qreal radius_;
    QColor color_;
};

}  // namespace

// One route: the dimmed barrier over the whole navigator with the route's card centred on it.
class RootNavigator::RouteFrame : public QWidget {
public:
    RouteFrame(QWidget *route, RouteOptions options, qreal radius, RootNavigator *navigator)
        : QWidget(navigator), navigator_(navigator), route_(route), options_(std::move(options))
    {
        setFocusPolicy(Qt::ClickFocus);
        card_ = new RouteCard(radius, options_.cardColor, this);
        // A route whose wanted size changes (updateGeometry) asks its card to be placed again.
        card_->installEventFilter(this);
        route->setParent(card_);
        route->show();
    }

    QWidget *route() const { return route_; }
    const Completer<QVariant> &completer() const { return completer_; }

    // Takes the keyboard focus where the route opens (openingStop). `before` gets it back when the
    // route closes.
    void takeFocus(QWidget *before)
    {
        focusBefore_ = before;
        if (QWidget *w = openingStop())
            w->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
    // Where the keyboard starts in the route: its first field, in tab order; else its default
    // button (a question's safe answer, as a message box opens on its default); else its first
    // control. Null when it has none.
    QWidget *openingStop() const
    {
        if (!route_)
            return nullptr;
        QWidget *first = nullptr;
        QWidget *byDefault = nullptr;
        for (QWidget *w = route_->nextInFocusChain(); w && w != route_; w = w->nextInFocusChain()) {
            if (!isTabStop(w))
                continue;
            if (takesTyping(w))
                return w;
            if (!first)
                first = w;
            if (auto *button = qobject_cast<QPushButton *>(w); button && button->isDefault() && !byDefault)
                byDefault = button;
        }
        return byDefault ? byDefault : first;
    }
    // What had the focus before this route opened, when it can take it again.
    QWidget *focusBefore() const
    {
        QWidget *w = focusBefore_;
        return w && w->isVisible() && w->isEnabled() ? w : nullptr;
    }
    // Whether the keyboard may stop at `w`, a widget of the route: Tab's own rule.
    bool isTabStop(const QWidget *w) const
    {
        return route_ && route_->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && !w->focusProxy()
               && (w->focusPolicy() & Qt::TabFocus);
    }
    // The route's next (or previous) stop after `from` in tab order, wrapping from the last to the
    // first; null when the route has none. `from` may lie outside the route or be hidden by now.
    QWidget *stepFrom(QWidget *from, bool next) const
    {
        if (!route_)
            return nullptr;
        QWidget *start = from && route_->isAncestorOf(from) ? from : route_.data();
        QWidget *w = start;
        // The chain is a ring over the whole window: once round it finds every stop of the route.
        do {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (isTabStop(w))
                return w;
        } while (w && w != start);
        return nullptr;
    }
    // The focused control was disabled (busy: a form sending what was typed) or hidden (a part
    // rebuilt, a button taken away while it works). Qt would hand the focus on to the next control,
    // which may be anything (the close button); instead the frame keeps it, the keys reach no
    // control meanwhile, and the control takes it back as soon as it can. A control that is gone
    // (deleted, or still hidden once the events in flight are done) leaves it to the route's
    // opening stop. Whatever takes the focus meanwhile (the player, the dialog naming where it
    // goes) ends the wait.
    void holdFor(QWidget *lost)
    {
        if (!lost_) {
            lost_ = lost;
            lost->installEventFilter(this);
        }
        setFocus(Qt::OtherFocusReason);
        checkLostLater();
    }
    // The focus moved to `now`: a wait for a lost control ends unless the frame still holds it.
    void focusMoved(QWidget *now)
    {
        if (now != this)
            forgetLost();
    }

    // Puts the focus back inside when something outside the card took it.
    void keepFocus(QWidget *stray)
    {
        if (QWidget *w = stepFrom(nullptr, true))
            w->setFocus(Qt::OtherFocusReason);
        else if (stray != this)
            setFocus(Qt::OtherFocusReason);
    }
    // What Escape does on this route: pops it with a null result unless it may not be dismissed now.
    void dismiss()
    {
        if (!options_.dismissibleNow || options_.dismissibleNow())
            navigator_->popRoute(route_, QVariant());
    }

    void placeCard()
    {
        if (!route_)
            return;
        const QSize room = size() - QSize(2 * kRouteMargin, 2 * kRouteMargin);
        QSize want = route_->sizeHint().expandedTo(route_->minimumSizeHint()).expandedTo(route_->minimumSize());
        want = want.boundedTo(route_->maximumSize());
        const int width = qMax(1, qMin(want.width(), room.width()));
        int height = route_->hasHeightForWidth() ? route_->heightForWidth(width) : want.height();
        if (height <= 0)
            height = want.height();
        // A route's maximum height holds also where its height follows its width.
        height = qMax(1, std::min({height, route_->maximumHeight(), room.height()}));
        const QRect cardRect(QPoint((this->width() - width) / 2, (this->height() - height) / 2), QSize(width, height));
        card_->setGeometry(cardRect);
        route_->setGeometry(card_->rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == card_ && event->type() == QEvent::LayoutRequest)
            placeCard();
        if (lost_ && watched == lost_) {
            switch (event->type()) {
            case QEvent::EnabledChange:
            case QEvent::Show:
                if (canTakeBack())
                    takeBack();
                break;
            case QEvent::Hide:
            case QEvent::ParentChange:
                checkLostLater();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), options_.barrierColor);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeCard();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (options_.barrierDismissible && !card_->geometry().contains(event->position().toPoint()))
            dismiss();
    }
    // Every Tab inside the route comes here (a widget hands it on to its parent): the focus goes
    // round the route's controls and never on to the page behind the barrier.
    bool focusNextPrevChild(bool next) override
    {
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : window()->focusWidget();
        if (from && route_ && route_->isAncestorOf(from) && (!from->isEnabled() || !from->isVisibleTo(this))) {
            holdFor(from);
            return true;
        }
        QWidget *to = stepFrom(from, next);
        if (!to) {
            setFocus(Qt::TabFocusReason);
            return true;
        }
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        showWhole(to);
        return true;
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            dismiss();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // The frame has its window's focus (whether or not the window is active now).
    bool holdsFocus() const { return window()->focusWidget() == this; }
    bool canTakeBack() const
    {
        return lost_ && lost_->isEnabled() && route_ && route_->isAncestorOf(lost_) && lost_->isVisibleTo(this);
    }
    void takeBack()
    {
        QWidget *to = lost_;
        forgetLost();
        if (holdsFocus())
            to->setFocus(Qt::OtherFocusReason);
    }
    void forgetLost()
    {
        if (lost_)
            lost_->removeEventFilter(this);
        lost_ = nullptr;
    }
    // Once the events in flight are done: the control back if it can take the focus; disabled but
    // in sight, it keeps waiting; gone, the route's opening stop takes the focus.
    void checkLostLater()
    {
        QTimer::singleShot(0, this, [this] {
            if (!holdsFocus())
                return;
            if (canTakeBack()) {
                takeBack();
                return;
            }
            if (lost_ && route_ && route_->isAncestorOf(lost_) && lost_->isVisibleTo(this))
                return;
            forgetLost();
            if (QWidget *w = openingStop())
                w->setFocus(Qt::OtherFocusReason);
        });
    }

    RootNavigator *navigator_;
    QPointer<QWidget> route_;
    RouteOptions options_;
    RouteCard *card_;
    Completer<QVariant> completer_;
    QPointer<QWidget> focusBefore_;
    QPointer<QWidget> lost_;  // the control the frame holds the focus for
};

RootNavigator::RootNavigator(NavigatorKey *key, QWidget *parent) : QWidget(parent), overlay_(new Overlay(this))
{
    setNavigatorKey(key);
    // Nothing under the top route takes the focus (a view behind the barrier that hands the focus
    // on, a click's focus): it goes back into the route.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (frames_.isEmpty() || !now || !isAncestorOf(now))
            return;
        RouteFrame *top = frames_.last();
        top->focusMoved(now);
        if (top == now || top->isAncestorOf(now) || overlay_->isAncestorOf(now))
            return;
        top->keepFocus(now);
    });
}

RootNavigator::~RootNavigator()
{
    setNavigatorKey(nullptr);
    for (RouteFrame *frame : std::as_const(frames_))
        if (QWidget *route = frame->route())
            route->disconnect(this);
    // Waiters resume after the navigator is gone, so that their checks of it see null.
    for (RouteFrame *frame : std::as_const(frames_)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [completer = frame->completer()] { completer.complete(QVariant()); },
            Qt::QueuedConnection);
    }
}

void RootNavigator::setNavigatorKey(NavigatorKey *key)
{
    if (key_ && key_->state_ == this)
        key_->state_ = nullptr;
    key_ = key;
    if (key_)
        key_->state_ = this;
}

void RootNavigator::setHome(QWidget *home)
{
    if (home_ == home)
        return;
    delete home_.data();
    home_ = home;
    if (!home)
        return;
    home->setParent(this);
    home->setGeometry(rect());
    home->lower();
    home->show();
}

QCoro::Task<QVariant> RootNavigator::push(QWidget *route, RouteOptions options)
{
    const qreal radius = options.cornerRadius.value_or(dialogCornerRadius_);
    auto *frame = new RouteFrame(route, std::move(options), radius, this);
    frames_.append(frame);
    connect(route, &QObject::destroyed, this, [this, frame] {
        const int index = frames_.indexOf(frame);
        if (index >= 0)
            finish(index, QVariant());
    });
    // The control that opened the route gets the focus back when it closes. Opened from inside a
    // popup (a menu's own row), that is the control the popup was opened from: the one that has the
    // focus in this window while the popup is up.
    QWidget *focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused) && window())
        focused = window()->focusWidget();
    frame->setGeometry(rect());
    frame->show();
    frame->raise();
    overlay_->raise();
    frame->takeFocus(focused && isAncestorOf(focused) ? focused : nullptr);
    const Completer<QVariant> done = frame->completer();
    co_return co_await done;
}

bool RootNavigator::pop(const QVariant &result)
{
    if (frames_.isEmpty())
        return false;
    finish(frames_.size() - 1, result);
    return true;
}

bool RootNavigator::popRoute(QWidget *route, const QVariant &result)
{
    const int index = indexOfRoute(route);
    if (index < 0)
        return false;
    finish(index, result);
    return true;
}

int RootNavigator::routeCount() const
{
    return frames_.size();
}

bool RootNavigator::dismissTop()
{
    if (frames_.isEmpty())
        return false;
    frames_.last()->dismiss();
    return true;
}

QWidget *RootNavigator::topRoute() const
{
    return frames_.isEmpty() ? nullptr : frames_.last()->route();
}

RootNavigator *RootNavigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<RootNavigator *>(w))
            return navigator;
    return nullptr;
}

void RootNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void RootNavigator::layoutChildren()
{
    if (home_)
        home_->setGeometry(rect());
    for (RouteFrame *frame : std::as_const(frames_))
        frame->setGeometry(rect());
    overlay_->setGeometry(rect());
}

int RootNavigator::indexOfRoute(const QWidget *route) const
{
    for (int i = 0; i < frames_.size(); ++i)
        if (route && frames_[i]->route() == route)
            return i;
    return -1;
}

void RootNavigator::finish(int index, const QVariant &result)
{
    // The bookkeeping is done before any waiter runs: a waiter may push or pop at once.
    QList<RouteFrame *> closing = frames_.mid(index);
    frames_.remove(index, frames_.size() - index);
    for (RouteFrame *frame : std::as_const(closing)) {
        if (QWidget *route = frame->route())
            route->disconnect(this);
        frame->hide();
        frame->deleteLater();
    }
    QWidget *before = closing.first()->focusBefore();
    for (RouteFrame *frame : std::as_const(closing))
        if (before && frame->isAncestorOf(before))
            before = nullptr;
    if (before)
        before->setFocus(Qt::OtherFocusReason);
    else if (!frames_.isEmpty())
        frames_.last()->setFocus(Qt::OtherFocusReason);
    else if (home_)
        home_->setFocus(Qt::OtherFocusReason);
    for (int i = closing.size() - 1; i >= 0; --i)
        closing[i]->completer().complete(i == 0 ? result : QVariant());
}

}  // namespace toolkit
