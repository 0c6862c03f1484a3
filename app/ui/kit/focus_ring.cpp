#include "ui/kit/focus_ring.h"

#include "toolkit/process_reset.h"
#include "ui/kit/application_once.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTabBar>

#include <algorithm>
#include <optional>

namespace focus_ring {

namespace {

constexpr int kGap = 2;    // between the control and the ring
constexpr qreal kPen = 2;  // the ring's width

// What the ring goes round for `control`: the control, or the frame drawn around it.
QWidget *outlineOf(QWidget *control)
{
    auto *around = qobject_cast<QWidget *>(control->property("focusRingAround").value<QObject *>());
    return around && around->isAncestorOf(control) ? around : control;
}

// The part of `control` it paints as a control of its own, when it has one (ringPart).
std::optional<QRect> partOf(const QWidget *control)
{
    const QVariant part = control->property("focusRingPart");
    return part.isValid() ? std::optional<QRect>(part.toRect()) : std::nullopt;
}

// The ring: a widget beside its control, over it, that lets every click through.
class Ring : public QWidget {
public:
    Ring()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // The ring lies on the control's window, above everything in it, so that no parent (a box as
    // small as its control, a scrolled area, a rounded card) cuts it.
    void follow(QWidget *control)
    {
        for (const QPointer<QWidget> &w : std::as_const(watched_))
            if (w)
                w->removeEventFilter(this);
        watched_.clear();
        control_ = control;
        if (!control) {
            hide();
            return;
        }
        QWidget *window = control->window();
        if (parentWidget() != window)
            setParent(window);
        // The control and every parent up to the window: a move of any of them moves the ring.
        for (QWidget *w = control; w && w != window; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.append(w);
        }
        place();
    }
    QWidget *control() const { return isVisible() ? control_.data() : nullptr; }
    QWidget *followed() const { return control_.data(); }
    void place()
    {
        if (!control_ || !control_->isVisible() || !parentWidget()) {
            hide();
            return;
        }
        const int out = kGap + int(kPen);
        const std::optional<QRect> part = partOf(control_);
        if (part && part->isEmpty()) {
            hide();
            return;
        }
        const QWidget *shape = outlineOf(control_);
        const QRect box = part ? QRect(control_->mapTo(parentWidget(), part->topLeft()), part->size())
                               : QRect(shape->mapTo(parentWidget(), QPoint(0, 0)), shape->size());
        // Never past the window's edge (a bar along the bottom of the window): the ring keeps
        // all four sides, closer to the control where the window ends.
        setGeometry(box.adjusted(-out, -out, out, out).intersected(parentWidget()->rect()));
        show();
        raise();
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (control_ && (watched == control_ || watched->isWidgetType())) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                place();
                break;
            case QEvent::ParentChange:
                follow(control_);
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!control_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool onDark = control_->property("focusRingOnDark").toBool();
        p.setPen(QPen(theme::color(onDark ? theme::Role::onAccent : theme::Role::accent), kPen));
        p.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(rect()).adjusted(kPen / 2, kPen / 2, -kPen / 2, -kPen / 2);
        const QWidget *shape = outlineOf(control_);
        const QVariant given = shape->property("focusRingRadius");
        const QSize side = partOf(control_).value_or(shape->rect()).size();
        const qreal inner =
            given.isValid() ? given.toDouble() : std::min<qreal>(std::min(side.width(), side.height()) / 2.0, 12);
        const qreal radius = inner + kGap + kPen / 2;
        p.drawRoundedRect(box, radius, radius);
    }

private:
    QPointer<QWidget> control_;
    QList<QPointer<QWidget>> watched_;
};

QPointer<Ring> ring;
// Whether the focus is being moved by the keyboard: from a Tab until the next press of a mouse
// button (Qt keeps its own mark of a keyboard focus change set after clicks).
bool byKeyboard = false;
[[maybe_unused]] const bool byKeyboardResets = toolkit::onProcessReset("focus ring", [] {
    byKeyboard = false;
    if (ring)
        ring->follow(nullptr);
});

void onFocusChanged(QWidget *, QWidget *now);

// Tells the keyboard's moves of the focus from the mouse's.
class InputWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            byKeyboard = false;
            if (ring)
                ring->follow(nullptr);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                byKeyboard = true;
        } else if (event->type() == QEvent::KeyRelease && watched == QApplication::focusWidget()) {
            // A Tab that found no other stop left the focus where it was: the ring shows there.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && byKeyboard && !(ring && ring->control()))
                onFocusChanged(nullptr, QApplication::focusWidget());
        }
        return QObject::eventFilter(watched, event);
    }
};

bool takesRing(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QTabBar *>(widget) || partOf(widget) || widget->property("focusRingShown").toBool();
}

void onFocusChanged(QWidget *, QWidget *now)
{
    QWidget *control = byKeyboard && now && takesRing(now) && now->parentWidget() ? now : nullptr;
    if (!control) {
        if (ring)
            ring->follow(nullptr);
        return;
    }
    if (!ring)
        ring = new Ring;  // owned by the parent of the control it follows; made again if that goes
    ring->follow(control);
}

}  // namespace

void install()
{
    if (auto *watch = application_once::installFilter<InputWatch>("focus ring"))
        QObject::connect(qApp, &QApplication::focusChanged, watch, &onFocusChanged);
}

void markOnDark(QWidget *control)
{
    control->setProperty("focusRingOnDark", true);
}

void ringAround(QWidget *control, QWidget *frame)
{
    control->setProperty("focusRingAround", QVariant::fromValue<QObject *>(frame));
}

void ringPart(QWidget *control, const QRect &part)
{
    control->setProperty("focusRingPart", part);
    if (ring && ring->followed() == control)
        ring->place();
}

void setRadius(QWidget *control, double radius)
{
    control->setProperty("focusRingRadius", radius);
}

void showOn(QWidget *control)
{
    control->setProperty("focusRingShown", true);
}

QWidget *ringedControl()
{
    return ring ? ring->control() : nullptr;
}

QRect ringGeometry()
{
    return ring && ring->control() ? ring->geometry() : QRect();
}

}  // namespace focus_ring
