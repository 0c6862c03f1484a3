#pragma once
// The landscape screen's side pieces: the right column (a place for the coach's panels, the
// collapse button, the whole-game analysis progress), the collapsed right rail and the board info
// bar under the board.

#include "ui/game/screen_model.h"

#include <QWidget>

namespace kit {
class IconButton;
}  // namespace kit
class QLabel;
class QVBoxLayout;

class RightColumn : public QWidget {
    Q_OBJECT
public:
    explicit RightColumn(const std::function<void()> &collapse, QWidget *parent = nullptr);
    // In the portrait drawer the column has no collapse button and tighter padding.
    void refresh(bool analysing, double progress, bool collapsible, bool inDrawer, bool study = false);
    // Study mode's panel: it takes the column's place while `study` is given to refresh.
    void setStudyPanel(QWidget *panel);
    // Where a panel (chat, review) is put in; the last one put in fills the column.
    QVBoxLayout *slot() const { return slot_; }
    // Where a button of `button`'s size sits at the right end of the panels' title row, in the
    // column's coordinates (the collapse button here, the drawer's close button in portrait).
    QPoint titleRowEnd(QSize button) const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void placeCollapse();

    kit::IconButton *collapse_;
    QWidget *progress_;
    QLabel *progressText_;
    QVBoxLayout *column_;
    QVBoxLayout *slot_;
    QWidget *study_ = nullptr;
};

class RightRail : public QWidget {
    Q_OBJECT
public:
    explicit RightRail(const std::function<void()> &expand, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class BoardInfoBar : public QWidget {
    Q_OBJECT
public:
    explicit BoardInfoBar(QWidget *parent = nullptr);
    void refresh(const ScreenModel &model);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool setup_ = false;
    bool black_ = true;
    QString text_;
    QString grey_;
};
