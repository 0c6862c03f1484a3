#pragma once
// Small views of the review panel: the tab chips, the stone disc of a move and the row of one bad
// move with its two comparison buttons.

#include "core/go_board.h"

#include "ui/kit/painted_button.h"
#include <QColor>
#include <QFrame>

#include <functional>

class QPushButton;

// A tab's title: accent, bold and underlined when selected, grey otherwise.
class TabChip : public PaintedButton {
    Q_OBJECT
public:
    explicit TabChip(QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool selected_ = false;
};

// A black or white stone, `side` pixels across.
class StoneDot : public QWidget {
    Q_OBJECT
public:
    StoneDot(int side, QWidget *parent = nullptr);
    void setStone(Stone stone);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Stone stone_ = Stone::black;
};

// One bad move: its stone, its number, its loss label in the severity colour, and the buttons
// "实战" and "AI 推荐" (beside the texts, or under them in a narrow column). A selected row is tinted and framed in the severity colour.
class BadMoveRow : public QFrame {
    Q_OBJECT
public:
    struct Look {
        int moveNumber = 0;
        Stone color = Stone::black;
        QString lossLabel;
        QColor severityColor;
        bool selected = false;
        bool actualLit = false;
        bool recommendedLit = false;
        bool busy = false;
        bool compact = false;  // a narrow column: the buttons go under the texts
    };
    BadMoveRow(const Look &look, const std::function<void()> &showActual, const std::function<void()> &showRecommended,
               QWidget *parent = nullptr);

    // The narrowest the row can be with everything on one line, in the look it takes inside
    // `parent` (the style sheets that reach it).
    static int oneLineWidth(const Look &look, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    QPushButton *actual_;
    QPushButton *recommended_;
};
