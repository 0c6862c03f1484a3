/*
 * Ends the set-up of a position by asking which side the user takes and who moves first.
 * finishSetup() drives it: it refuses an empty board, pushes the dialog and suspends until
 * answer() pops the route with a result. A chosen colour goes to the controller as the commit; an
 * invalid result leaves the set-up as it was. The page and controller may disappear during either
 * wait, so both are held by guarded pointers.
 */
#include "ui/game/setup_done_dialog.h"

#include "toolkit/root_navigator.h"
#include "ui/board/stone_disc.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/painted_button.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// A full-width outlined choice with a stone icon: filled for Black, outlined for White.
class ChoiceButton : public PaintedButton {
public:
    ChoiceButton(const QString &text, bool black, QWidget *parent) : PaintedButton(parent), black_(black)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFont(theme::font(font(), 14, QFont::DemiBold));
        setMinimumHeight(44);
    }
    QSize sizeHint() const override { return {300, 44}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Hover is read from underMouse() at each paint and changes both the outline and the fill.
        p.setPen(QPen(theme::color(underMouse() ? theme::Role::accent : theme::Role::accentMuted), 1.2));
        p.setBrush(underMouse() ? theme::color(theme::Role::accentSoft) : theme::color(theme::Role::onAccent));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 10, 10);
        const QPointF c(24, height() / 2.0);
        if (black_) {
            paintDisc(p, c, 8, true);
        } else {
            // The pen adds 0.8 to the radius of 7.5, so the ring reaches 8.3 and looks about as
            // large as the filled stone of radius 8.
            p.setPen(QPen(theme::color(theme::Role::text), 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, 7.5, 7.5);
        }
        p.setPen(theme::color(theme::Role::text));
        // The stone ends near 32, which leaves about 10 px before the text. At the hinted width of
        // 300 the text area is 252 wide and stops 6 px before the edge.
        p.drawText(QRectF(42, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool black_;
};

// The mode is tested first, so study mode changes the wording only when the user plays both sides.
QString setupDoneHint(GameMode mode, bool studyMode)
{
    if (mode == GameMode::vsAI)
        return QStringLiteral("你选的那一方由你走，另一方交给 AI。");
    return studyMode ? QStringLiteral("两方都由你自己走，AI 不插手，专心解题。")
                     : QStringLiteral("两方都由你自己走，AI 只在你问的时候支招。");
}

}  // namespace

SetupDoneDialog::SetupDoneDialog(GameMode mode, bool studyMode, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("setupDoneDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("摆好了，谁先走？"), this);
    title->setFont(theme::font(font(), 18, QFont::Bold));
    column->addWidget(title);
    auto *hint = new QLabel(setupDoneHint(mode, studyMode), this);
    hint->setObjectName(QStringLiteral("setupDoneHint"));
    hint->setWordWrap(true);
    hint->setFont(theme::font(font(), 13));
    theme::setLook(hint, "muted");
    column->addWidget(hint);
    column->addSpacing(6);
    auto *black = new ChoiceButton(QStringLiteral("我执黑，黑先走"), true, this);
    black->setObjectName(QStringLiteral("setupDoneBlack"));
    // The colour travels as an int inside the QVariant, and finishSetup() casts it back to Stone;
    // both ends must keep to this form.
    connect(black, &QAbstractButton::clicked, this, [this] { answer(int(Stone::black)); });
    column->addWidget(black);
    auto *white = new ChoiceButton(QStringLiteral("我执白，白先走"), false, this);
    white->setObjectName(QStringLiteral("setupDoneWhite"));
    connect(white, &QAbstractButton::clicked, this, [this] { answer(int(Stone::white)); });
    column->addWidget(white);
    column->addSpacing(4);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *later = new QPushButton(QStringLiteral("再摆一会儿"), this);
    later->setObjectName(QStringLiteral("setupDoneLater"));
    later->setFlat(true);
    later->setCursor(Qt::PointingHandCursor);
    theme::setLook(later, "text");
    // The empty braces make an invalid QVariant. That differs from any valid int, including 0, so
    // "later" cannot be mistaken for a colour.
    connect(later, &QPushButton::clicked, this, [this] { answer({}); });
    actions->addWidget(later);
    column->addLayout(actions);
}

void SetupDoneDialog::answer(const QVariant &result)
{
    // Popping the route with a result is what resumes the coroutine waiting on push(). Outside a
    // navigator the click does nothing.
    if (toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this))
        navigator->popRoute(this, result);
}

QCoro::Task<> finishSetup(GameController *controller, QWidget *screen)
{
    // The controller must exist at the call, as it is used at once. The guarded pointers matter
    // after each co_await, when the raw arguments could already dangle.
    QPointer<GameController> c(controller);
    QPointer<QWidget> page(screen);
    // Checked before the dialog opens, so the user stays in set-up and is not asked about a
    // position without stones.
    if (c->game()->board().stoneCount() == 0) {
        showAppToast(QStringLiteral("棋盘还是空的，先摆几颗子"), AppToastKind::info, 1600ms);
        co_return;
    }
    QPointer<toolkit::RootNavigator> navigator = toolkit::RootNavigator::of(screen);
    if (!navigator)
        co_return;
    const QVariant answer = co_await navigator->push(new SetupDoneDialog(c->mode(), c->studyMode()));
    // Validity is tested before the conversion, because toInt() on an invalid variant gives 0,
    // which would then be cast to a Stone. The controller is tested again since it may have gone
    // while the dialog was open.
    if (!answer.isValid() || !c)
        co_return;  // nothing chosen: set-up goes on
    const std::vector<Point> removed = co_await c->commitSetup(Stone(answer.toInt()));
    // The commit stands whether or not the page is still there; only the toast depends on it. It
    // appears on a visible page when at least one stone was removed, and gives their number.
    if (page && page->isVisible() && !removed.empty())
        showAppToast(QStringLiteral("已提掉 %1 颗没气的子").arg(removed.size()), AppToastKind::info, 1600ms);
}
