/*
 * Shows short messages as a pill near the top of the root navigator's overlay, one at a time.
 * showAppToast() replaces the toast on screen, inserts the new one and starts a timer; when that
 * fires, dismissWhenDue() plays the exit, waits for it and removes the view. One number,
 * progress_, drives both the opacity and the slide, and each animation step has the overlay place
 * the toast again through placeIn(). currentEntry tells which toast is current, so a late
 * dismissal can see that it has been overtaken.
 */
#include "ui/kit/app_toast.h"

#include "toolkit/completer.h"
#include "toolkit/navigator_key.h"
#include "toolkit/process_reset.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace {

AppToastTimings timings;
// The constant exists only so that the reset is registered while the program starts.
[[maybe_unused]] const bool timingsResets = toolkit::onProcessReset("toast timings", [] { timings = {}; });
// Measured to the top of the pill, not of the widget, which begins a shadow margin higher.
constexpr int kTopOffset = 56;
constexpr int kMaxPillWidth = 480;
constexpr int kSideRoom = 16;  // kept free on each side of a narrow window
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 10;
constexpr int kIconSize = 18;
constexpr int kIconGap = 10;
constexpr int kShadowMargin = 12;  // room around the pill for its shadow
constexpr qreal kSlideFraction = 0.6;
const QColor kErrorRed = theme::color(theme::Role::alert);

QFont toastFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

// The toast view; one at a time lies in the overlay.
class AppToast : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    Q_PROPERTY(qreal progress READ progress)
    Q_PROPERTY(QRect pillRect READ pillRect)
    Q_PROPERTY(bool leaving READ leaving)

public:
    // Without an entrance the toast starts at progress 1, fully visible and in place.
    AppToast(QString message, AppToastKind kind, bool playEntrance)
        : message_(std::move(message)), kind_(kind), font_(toastFont()), progress_(playEntrance ? 0 : 1)
    {
        setObjectName(QStringLiteral("appToast"));
        setAttribute(Qt::WA_TranslucentBackground);
        if (playEntrance)
            animateTo(1);
    }

    QString message() const { return message_; }
    int kindValue() const { return int(kind_); }
    qreal progress() const { return progress_; }
    bool leaving() const { return leaving_; }
    // In the widget's own coordinates. The size is valid only after placeIn() has laid out the
    // text.
    QRect pillRect() const { return QRect(QPoint(kShadowMargin, kShadowMargin), pillSize_); }

    // Where the toast lies in an overlay of that size at the animation's current point.
    QRect placeIn(const QSize &overlaySize)
    {
        // An 800 px overlay gives 480, a 400 px one 368. The lower bound of 100 keeps 40 px for
        // text even when the window is narrower than the pill.
        const int maxWidth =
            qMax(kPaddingX * 2 + kIconSize + kIconGap + 40, qMin(kMaxPillWidth, overlaySize.width() - 2 * kSideRoom));
        // The text is broken into lines again only when the width changes, not on every animation
        // step.
        if (maxWidth != laidOutFor_)
            layOut(maxWidth);
        // Only the slide is eased; the opacity follows progress_ directly.
        const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_);
        // A pill 40 px high starts 24 px above its place. Halfway through, the curve has reached
        // 0.875 and 3 px remain.
        const int slide = qRound((1 - eased) * kSlideFraction * pillSize_.height());
        const QSize outer = pillSize_ + QSize(2 * kShadowMargin, 2 * kShadowMargin);
        return QRect(QPoint((overlaySize.width() - outer.width()) / 2, kTopOffset - kShadowMargin - slide), outer);
    }

    // Plays the exit and completes when it has finished, or at once when the toast is not shown.
    QCoro::Task<> dismiss()
    {
        if (!parentWidget() || !isVisible())
            co_return;
        toolkit::Completer<bool> gone;
        // The view may be destroyed during the exit, for instance when a new toast replaces it,
        // and finished would then never come. This second path lets the waiting coroutine go on.
        // The application is the context because the view itself is going away.
        connect(this, &QObject::destroyed, QCoreApplication::instance(), [gone] {
            // Resumed from the event loop, once the view is fully gone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [gone] { gone.complete(true); }, Qt::QueuedConnection);
        });
        leaving_ = true;
        QVariantAnimation *exit = animateTo(0);
        connect(exit, &QVariantAnimation::finished, this, [gone] { gone.complete(true); });
        co_await gone;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(progress_);
        const QRectF pill(pillRect());
        // A single-line pill gets fully round ends; a taller one stops at 22.
        const qreal radius = qMin(pill.height() / 2, 22.0);

        // A soft shadow: widening rings of falling alpha, a little below the pill.
        painter.setPen(Qt::NoPen);
        // Every layer has the same faint colour. The shadow darkens towards the pill because the
        // ten layers overlap there, while only the widest reaches the rim.
        for (int i = kShadowMargin - 2; i >= 1; --i) {
            painter.setBrush(theme::color(theme::Role::shadow, 5));
            painter.drawRoundedRect(pill.adjusted(-i, -i + 3, i, i + 3), radius + i, radius + i);
        }
        if (kind_ == AppToastKind::error)
            painter.setBrush(kErrorRed);
        else
            painter.setBrush(theme::brandGradient(pill));
        painter.drawRoundedRect(pill, radius, radius);

        const QRectF icon(pill.left() + kPaddingX, pill.top() + (pill.height() - kIconSize) / 2, kIconSize, kIconSize);
        paintMark(painter, icon);

        painter.setPen(theme::color(theme::Role::onAccent));
        const QPointF textOrigin(icon.right() + kIconGap, pill.top() + (pill.height() - textHeight_) / 2);
        layout_.draw(&painter, textOrigin);
    }

private:
    QVariantAnimation *animateTo(qreal target)
    {
        // Stops a running animation so that two never write progress_ at once. The new one starts
        // from the current value, so an interrupted entrance turns back without a jump.
        delete animation_;
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(progress_);
        animation->setEndValue(target);
        const auto full = target > progress_ ? timings.entrance : timings.exit;
        // The time shrinks with the distance left: from progress 0.5 an exit takes half its full
        // time. At least 1 ms, because an animation of zero length would finish inside start(),
        // before dismiss() has connected to it.
        animation->setDuration(qMax(1, qRound(double(full.count()) * std::abs(target - progress_))));
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            progress_ = value.toReal();
            // The position depends on progress_ too; a repaint alone would change only the
            // opacity.
            if (auto *overlay = qobject_cast<toolkit::Overlay *>(parentWidget()))
                overlay->relayout();
            update();
        });
        animation_ = animation;
        animation->start();
        return animation;
    }

    void layOut(int maxPillWidth)
    {
        laidOutFor_ = maxPillWidth;
        // At the full 480 px this leaves 420 for text.
        const int textRoom = maxPillWidth - 2 * kPaddingX - kIconSize - kIconGap;
        layout_.setText(message_);
        layout_.setFont(font_);
        QTextOption option;
        // Breaks inside a word when needed, so a long path or text without spaces still fits.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
        layout_.beginLayout();
        qreal y = 0;
        qreal widest = 0;
        // createLine() returns an invalid line once the text is used up. Lines do not stack by
        // themselves, so each is placed at the running height y.
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(textRoom);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout_.endLayout();
        textHeight_ = y;
        // Uses the widest line actually set, so a short message gets a short pill: text 100.2 px
        // wide gives 60 + 101 = 161.
        const int width = 2 * kPaddingX + kIconSize + kIconGap + int(std::ceil(widest));
        // Never lower than the icon with its padding, 38 px.
        const int height = 2 * kPaddingY + qMax(kIconSize, int(std::ceil(y)));
        pillSize_ = QSize(qMin(width, maxPillWidth), height);
    }

    // The mark's ring stays a pixel inside its square: the drawings' ring is 18 of their 24 units wide.
    void paintMark(QPainter &painter, const QRectF &box) const
    {
        const Icon mark = kind_ == AppToastKind::success ? Icon::checkCircle
                          : kind_ == AppToastKind::error ? Icon::error
                                                         : Icon::info;
        // 16 * 24 / 18 is about 21.3, so the drawing's box is larger than the 18 px square while
        // its ring is 16 px wide.
        const qreal side = (box.width() - 2) * 24 / 18;
        paintIcon(painter, mark, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                  theme::Role::onAccent);
    }

    QString message_;
    AppToastKind kind_;
    QFont font_;
    qreal progress_;
    bool leaving_ = false;
    QPointer<QVariantAnimation> animation_;
    QTextLayout layout_;
    // No real width is -1, so the first placeIn() lays out the text.
    int laidOutFor_ = -1;
    qreal textHeight_ = 0;
    QSize pillSize_;
};

// The toast on screen and its dismissal timer.
QPointer<AppToast> currentEntry;
// Both pointers clear themselves when their object is deleted, and the timer is a child of its
// toast.
QPointer<QTimer> currentTimer;

// The argument is held by value because it must survive the wait inside the coroutine.
QCoro::Task<> dismissWhenDue(QPointer<AppToast> entry)
{
    if (!entry || entry != currentEntry)
        co_return;
    if (AppToast *view = currentEntry.data())
        co_await view->dismiss();
    // Checked again because the toast may have been deleted or replaced while its exit was
    // playing; the newer one must not be removed here.
    if (!entry || entry != currentEntry)
        co_return;
    if (auto *overlay = qobject_cast<toolkit::Overlay *>(entry->parentWidget()))
        overlay->remove(entry);
    else
        entry->deleteLater();
    currentEntry = nullptr;
}

}  // namespace

void setAppToastTimings(AppToastTimings value)
{
    // Applies to animations started from now on; a running one keeps its duration.
    timings = value;
}

AppToastTimings appToastTimings()
{
    return timings;
}

void showAppToast(const QString &message, AppToastKind kind, std::chrono::milliseconds duration)
{
    toolkit::RootNavigator *navigator = toolkit::rootNavigatorKey.currentState();
    toolkit::Overlay *overlay = navigator ? navigator->overlay() : nullptr;
    // Without a root overlay the message is dropped silently.
    if (!overlay)
        return;

    // The old toast may live on until the event loop deletes it, so its timer is removed at once.
    delete currentTimer.data();
    const bool replacing = !currentEntry.isNull();
    if (replacing) {
        if (auto *old = qobject_cast<toolkit::Overlay *>(currentEntry->parentWidget()))
            old->remove(currentEntry);
        else
            currentEntry->deleteLater();
    }

    // A replacement appears in place without sliding in, so messages in quick succession do not
    // bounce.
    auto *toast = new AppToast(message, kind, /*playEntrance=*/!replacing);
    currentEntry = toast;
    overlay->insert(toast, [toast](const QSize &size, const QWidget &) { return toast->placeIn(size); });

    auto *timer = new QTimer(toast);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, toast, [entry = QPointer<AppToast>(toast)] {
        toolkit::startDetached(dismissWhenDue(entry), "toast dismissal");
    });
    // The duration counts from here and so includes the entrance, but not the exit.
    timer->start(duration);
    currentTimer = timer;
}

#include "app_toast.moc"
