#pragma once
// A list whose rows a delegate paints (Qt's model/view), for lists that may grow long: whatever
// the model holds, only the rows on screen are painted, and a row is a few numbers until then.
// A row may carry controls the delegate paints (the row's own tap, its buttons): the view finds
// them under the mouse (hand cursor, tooltip, press), and the keyboard takes them one after the
// other as if each were a button of its own: Tab and Shift+Tab go from control to control and row
// to row, then on out of the list; the kit's focus ring goes round the one focused; Enter or Space
// presses it; Up and Down go to the row above or below, Page Up, Page Down, Home and End further.

#include <QListView>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>
#include <map>
#include <memory>

class QAbstractButton;

// A control painted in a row: what the delegate calls it, and where it lies in the row (the row's
// top left is 0, 0).
struct RowControl {
    int id = 0;
    QRect rect;
    QString tip;  // its tooltip, shown over it
};

// How a control is to be drawn now.
enum class RowControlState { normal, hovered, pressed };

class RowListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row's height when the list is `width` wide.
    virtual int rowHeight(const QModelIndex &index, int width) const = 0;
    // The row's controls in the order the keyboard takes them, in a row `width` wide. Asked of every
    // row when the rows change (whether the list has a control at all): a row without one should
    // say so without measuring itself.
    virtual QList<RowControl> controls(const QModelIndex &index, int width) const = 0;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // The width rows have in the view that paints `option`.
    static int rowWidth(const QStyleOptionViewItem &option);
    // How the control `id` of the row `index` is to be drawn in the view that paints `option`.
    static RowControlState stateOf(const QStyleOptionViewItem &option, const QModelIndex &index, int id);
};

// Pictures of real buttons, for a delegate that draws them in its rows: each button exactly as the
// kit draws it (its look, size and style sheet), at rest, under the pointer and pressed. A look is
// made once and kept: a delegate has a handful of them.
class ButtonPictures {
public:
    using Make = std::function<QAbstractButton *()>;

    ButtonPictures();
    ~ButtonPictures();
    ButtonPictures(const ButtonPictures &) = delete;
    ButtonPictures &operator=(const ButtonPictures &) = delete;

    // The size of the button `make` builds for `key`.
    QSize size(const QString &key, const Make &make);
    // Draws that button in `state` with its top left at `at`, on a row of the colour `ground`.
    void paint(QPainter *painter, QPoint at, const QString &key, const Make &make, RowControlState state,
               const QColor &ground);

private:
    QAbstractButton *button(const QString &key, const Make &make);

    std::map<QString, std::unique_ptr<QAbstractButton>> buttons_;
    QHash<QString, QPixmap> pictures_;  // by key, state, ground and pixel ratio
};

// Texts a delegate draws in its rows as the dialogs' labels draw theirs: plain text in the
// application's font at a size in pixels, measured as a label measures itself, set on the middle
// of its place and on its left.
namespace row_text {
QFont font(int pixels, int weight = QFont::Normal);
// On one line.
QSize lineSize(const QFont &font, const QString &text);
// Wrapped to `width`.
int wrappedHeight(const QFont &font, const QString &text, int width);
void draw(QPainter *painter, const QRect &place, const QFont &font, const QColor &color, const QString &text,
          bool wrapped = false);
}  // namespace row_text

class RowListView : public QListView {
    Q_OBJECT
public:
    // The view paints its rows with `delegate`, which it takes.
    explicit RowListView(RowListDelegate *delegate, QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;

    // As tall as its rows, measured up to 1000 pixels (a dialog holding it is no taller than its
    // rows and scrolls beyond its own greatest height).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

    // Rows changed their height without the model saying so (a widget shown in a row): they are
    // measured and laid out again.
    void remeasure();

    RowControlState controlState(const QModelIndex &index, int id) const;
    // Puts the keyboard on the control `id` of `row` (the row's first control when it has no such
    // one) and scrolls it into sight; the list takes the focus. Nothing when the row has no control.
    void focusControl(const QModelIndex &row, int id);
    // The control the keyboard is on (an invalid row: none).
    QModelIndex stopRow() const { return stopRow_; }
    int stopControl() const { return stopId_; }

signals:
    // A control was pressed: clicked, or Enter or Space while the keyboard was on it.
    void controlActivated(const QModelIndex &index, int id);

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void updateGeometries() override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    struct Hit {
        QPersistentModelIndex row;
        int id = -1;
        bool operator==(const Hit &other) const { return row == other.row && id == other.id; }
    };
    RowListDelegate *rowDelegate() const;
    int rowWidthNow() const;
    QList<RowControl> controlsOf(const QModelIndex &index) const;
    Hit hitAt(QPoint inViewport) const;
    void setHover(const Hit &hit);
    void repaintRow(const QModelIndex &index);
    // The first (or last) control of the first (or last) row from `row` on that has one, going down
    // (or up); an invalid row when none has.
    Hit firstStopFrom(int row, bool down) const;
    Hit stopAfter(const Hit &from, bool next) const;
    void setStop(const Hit &stop);
    void moveStopToRow(int row, bool down);
    // The row under the keyboard is scrolled into sight and ringed.
    void showStop();
    void placeRing();
    void schedulePlaceRing();
    void modelChanged();
    void updateFocusPolicy();

    QList<QMetaObject::Connection> modelConnections_;
    QPersistentModelIndex stopRow_;
    int stopId_ = -1;
    Hit hover_;
    Hit pressed_;
    int removedStop_ = -1;  // the keyboard's row while it is being removed (or the rows reset)
    bool ringPending_ = false;
    bool layoutWhenShown_ = false;
};
