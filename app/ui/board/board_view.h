#pragma once
// The board on the game screen: the largest square that fits its area (padding 4 px at the sides,
// 8 px above, 12 px below), a dark wooden frame around boards that fill their box, the painted
// board, the "确认落子" button of a pending move and the overlay while a recommended line loads.
// Taps go out as positions in the painter's canvas with the canvas size, the numbers that drew it.

#include "ui/board/board_painter.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(QWidget *parent = nullptr);

    // Top centre in landscape and focus mode, centre in portrait.
    void setAlignCentre(bool centre);
    // Takes the painter; repaints only when its inputs changed.
    void setPainter(BoardPainter painter);
    const BoardPainter &painter() const { return painter_; }
    // The "确认落子" button, at the box's bottom centre, or at its top when a pending stone lies
    // under the bottom place.
    void setConfirmVisible(bool visible);
    // The overlay's move number, or none to take it away.
    void setLoadingMove(std::optional<int> move);

    // The square the board (with its frame) takes inside the view, and the painter's canvas in it.
    QRectF boxRect() const;
    QRectF canvasRect() const;
    // The board's painted square (smaller than the canvas on a board of few lines).
    QRectF boardSquare() const;
    // Whether the board fills its box, in a wooden frame (a board of few lines does not).
    bool framed() const;
    // Where a canvas position lies in the view: for tests and taps.
    QPointF toView(QPointF canvasPosition) const { return canvasRect().topLeft() + canvasPosition; }

    std::function<void(QPointF position, QSizeF canvas)> onTap;
    std::function<void()> onConfirm;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChildren();
    // The square a pending move's ghost covers in the view, none without a pending move.
    std::optional<QRectF> pendingStoneRect() const;
    // How deep the band of column letters above the first line is, from the board square's top.
    double letterBand() const;

    BoardPainter painter_{BoardPainter::Input{}};
    int paintedBoardSize_ = 0;  // lines of the painter's board when it was set; 0 without one
    bool alignCentre_ = false;
    QPushButton *confirm_;
    class LoadingOverlay;
    LoadingOverlay *loading_;
    std::optional<int> loadingMove_;
};
