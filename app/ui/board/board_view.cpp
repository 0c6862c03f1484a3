#include "ui/board/board_view.h"

#include "ui/kit/icons.h"
#include "ui/kit/spinner.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr double kFrame = 7;  // the wooden frame's width

}  // namespace

// Darkens the board and holds a white card with a spinner and the loading text; eats every tap.
class BoardView::LoadingOverlay : public QWidget {
public:
    explicit LoadingOverlay(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("recommendationOverlay"));
        card_ = new QWidget(this);
        card_->setObjectName(QStringLiteral("recommendationCard"));
        card_->setAttribute(Qt::WA_StyledBackground);
        auto *row = new QHBoxLayout(card_);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(10);
        row->addWidget(new Spinner(18, card_));
        text_ = new QLabel(card_);
        text_->setObjectName(QStringLiteral("recommendationText"));
        row->addWidget(text_);
    }
    void setText(const QString &text)
    {
        text_->setText(text);
        card_->adjustSize();
        card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
    }
    QString text() const { return text_->text(); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), theme::color(theme::Role::shadow, 30)); }
    void resizeEvent(QResizeEvent *) override { setText(text_->text()); }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }

private:
    QWidget *card_;
    QLabel *text_;
};

BoardView::BoardView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("boardView"));
    confirm_ = new QPushButton(QStringLiteral("确认落子"), this);
    confirm_->setObjectName(QStringLiteral("confirmMoveButton"));
    confirm_->setCursor(Qt::PointingHandCursor);
    QPixmap check(18, 18);
    check.fill(Qt::transparent);
    {
        QPainter p(&check);
        paintIcon(p, Icon::check, QRectF(0, 0, 18, 18), theme::color(theme::Role::onAccent));
    }
    confirm_->setIcon(QIcon(check));
    confirm_->hide();
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (onConfirm)
            onConfirm();
    });
    loading_ = new LoadingOverlay(this);
    loading_->hide();
}

void BoardView::setAlignCentre(bool centre)
{
    if (alignCentre_ == centre)
        return;
    alignCentre_ = centre;
    placeChildren();
    update();
}

void BoardView::setPainter(BoardPainter painter)
{
    const bool repaint = painter.shouldRepaint(painter_);
    // The previous painter's board may be gone by now (a new game replaces it): compare with the
    // size remembered when it came, never through its pointer.
    const int size = painter.input().board ? painter.input().board->size() : 0;
    const bool sizeChanged = size == 0 || paintedBoardSize_ == 0 || size != paintedBoardSize_;
    const bool pendingMoved = painter.input().pendingPoint != painter_.input().pendingPoint;
    paintedBoardSize_ = size;
    painter_ = std::move(painter);
    if (sizeChanged || pendingMoved)
        placeChildren();
    if (repaint)
        update();
}

void BoardView::setConfirmVisible(bool visible)
{
    confirm_->setVisible(visible);
    placeChildren();
}

void BoardView::setLoadingMove(std::optional<int> move)
{
    loadingMove_ = move;
    loading_->setVisible(move.has_value());
    if (move)
        loading_->setText(QStringLiteral("AI 正在计算第 %1 手的推荐下法…").arg(*move));
    placeChildren();
}

// Placing the children asks only for the board's size, remembered when the painter came: a layout
// may run after the controller replaced the game and before the page hands over the new painter,
// and the old board is gone by then.
bool BoardView::framed() const
{
    return paintedBoardSize_ > 0 && !BoardPainter::shrinks(paintedBoardSize_);
}

QRectF BoardView::boxRect() const
{
    const QRectF area = QRectF(rect()).adjusted(4, 8, -4, -12);
    const double side = std::max(0.0, std::min(area.width(), area.height()));
    const double x = area.left() + (area.width() - side) / 2;
    const double y = alignCentre_ ? area.top() + (area.height() - side) / 2 : area.top();
    return {x, y, side, side};
}

QRectF BoardView::canvasRect() const
{
    const QRectF box = boxRect();
    return framed() ? box.adjusted(kFrame, kFrame, -kFrame, -kFrame) : box;
}

void BoardView::placeChildren()
{
    const QRectF box = boxRect();
    loading_->setGeometry(box.toRect());
    if (loading_->isVisible() && loadingMove_)
        loading_->setText(QStringLiteral("AI 正在计算第 %1 手的推荐下法…").arg(*loadingMove_));
    confirm_->adjustSize();
    // The button lies at the board's foot, clear of the first line's points (a tap there still
    // moves the stone): over the frame of a board that fills its box, and on the wood's own edge of
    // a board of few lines, which is smaller than its box (the box's foot would leave it below).
    const QRectF board = framed() ? box : boardSquare();
    const double lift = 0.012 * box.width();
    QRectF place(board.center().x() - confirm_->width() / 2.0, board.bottom() - lift - confirm_->height(),
                 confirm_->width(), confirm_->height());
    // It never hides the stone it confirms: over a pending stone it slides along the foot to the
    // side with more room, and only where neither side has room does it go to the top, under the
    // column letters.
    if (const std::optional<QRectF> stone = pendingStoneRect(); stone && place.intersects(*stone)) {
        const double leftRoom = stone->left() - board.left() - lift;
        const double rightRoom = board.right() - lift - stone->right();
        if (std::max(leftRoom, rightRoom) >= place.width())
            place.moveLeft(rightRoom >= leftRoom ? stone->right() : stone->left() - place.width());
        else
            place.moveTop(boardSquare().top() + letterBand());
    }
    confirm_->move(place.topLeft().toPoint());
    confirm_->raise();
    loading_->raise();
}

QRectF BoardView::boardSquare() const
{
    const QRectF canvas = canvasRect();
    if (paintedBoardSize_ == 0)
        return canvas;
    const BoardPainter::Geometry g = BoardPainter::geometry(canvas.size(), paintedBoardSize_);
    return {toView(g.origin), QSizeF(g.side, g.side)};
}

double BoardView::letterBand() const
{
    if (paintedBoardSize_ == 0)
        return 0;
    // The column letters stand in the band above the first line, as deep as the board's margin.
    return BoardPainter::geometry(canvasRect().size(), paintedBoardSize_).margin;
}

std::optional<QRectF> BoardView::pendingStoneRect() const
{
    const std::optional<Point> point = painter_.input().pendingPoint;
    if (paintedBoardSize_ == 0 || !point)
        return std::nullopt;
    const QRectF canvas = canvasRect();
    const BoardPainter::Geometry g = BoardPainter::geometry(canvas.size(), paintedBoardSize_);
    const QPointF centre = toView(g.origin + g.at(point->x, point->y));
    // The ghost and its ring, with a little room around them.
    const double r = 0.5 * g.cell + 3;
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

void BoardView::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

void BoardView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    if (box.width() < 1)
        return;
    if (framed()) {
        for (int i = 5; i >= 1; --i) {  // soft shadow under the frame
            QPainterPath shadow;
            shadow.addRoundedRect(box.translated(0, 3).adjusted(-i, -i + 1, i, i + 1), 8 + i, 8 + i);
            p.fillPath(shadow, theme::color(theme::Role::shadow, 10));
        }
        QLinearGradient frame(box.topLeft(), box.bottomRight());
        frame.setColorAt(0, theme::color(theme::Role::boardFrameLight));
        frame.setColorAt(1, theme::color(theme::Role::boardFrameDark));
        QPainterPath outline;
        outline.addRoundedRect(box, 9, 9);
        p.fillPath(outline, frame);
    }
    const QRectF canvas = canvasRect();
    p.translate(canvas.topLeft());
    painter_.paint(p, canvas.size());
}

void BoardView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !onTap)
        return;
    const QRectF canvas = canvasRect();
    onTap(event->position() - canvas.topLeft(), canvas.size());
}
