// Where the board view puts the move confirmation and the loading overlay.
#include "ui/board/board_view.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A new game replaces the board the view's painter points at, and a layout can run before the
// page hands the view the new painter (the banner's change lays the page out at once). The
// placement then goes by the size the painter came with, never through the pointer.
TEST(BoardViewPlacement, ALayoutAfterTheBoardIsGoneGoesByTheSizeItCameWith)
{
    for (const int lines : {9, 19}) {
        SCOPED_TRACE(lines);
        BoardView view;
        view.resize(600, 640);
        view.show();
        auto board = std::make_unique<GoBoard>(lines);
        BoardPainter::Input input;
        input.board = board.get();
        input.pendingPoint = Point{lines / 2, lines - 1};  // on the first line, under the button's place
        view.setPainter(BoardPainter(input));
        view.setConfirmVisible(true);
        auto *confirm = view.findChild<QPushButton *>(QStringLiteral("confirmMoveButton"));
        ASSERT_NE(confirm, nullptr);
        const QPoint placed = confirm->pos();
        const QRectF square = view.boardSquare();
        const bool framed = view.framed();

        board.reset();
        view.resize(700, 700);
        view.resize(600, 640);

        EXPECT_EQ(view.framed(), framed);
        EXPECT_EQ(view.boardSquare(), square);
        EXPECT_EQ(confirm->pos(), placed);
    }
}

}  // namespace
