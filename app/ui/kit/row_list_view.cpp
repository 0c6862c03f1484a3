#include "ui/kit/row_list_view.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kScrollStep = 20;      // a wheel's line, as in the dialogs' other scrolled areas
constexpr int kStopMargin = 8;       // room kept around a control the keyboard scrolled into sight
constexpr int kSurelyScrolls = 64;   // rows: more than any dialog shows at once
constexpr int kFittingLimit = 1000;  // pixels: the greatest height measured for the fitting height

}  // namespace

namespace row_text {

QFont font(int pixels, int weight)
{
    return theme::font(QApplication::font(), pixels, weight);
}

QSize lineSize(const QFont &font, const QString &text)
{
    // From the top, as a label measures itself (its middle would round a pixel up).
    return QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, text).size();
}

int wrappedHeight(const QFont &font, const QString &text, int width)
{
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), flags, text).height();
}

void draw(QPainter *painter, const QRect &place, const QFont &font, const QColor &color, const QString &text,
          bool wrapped)
{
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(place, Qt::AlignLeft | Qt::AlignVCenter | (wrapped ? Qt::TextWordWrap : 0), text);
}

}  // namespace row_text

int RowListDelegate::rowWidth(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

QSize RowListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = rowWidth(option);
    return {width, rowHeight(index, width)};
}

RowControlState RowListDelegate::stateOf(const QStyleOptionViewItem &option, const QModelIndex &index, int id)
{
    if (const auto *view = qobject_cast<const RowListView *>(option.widget))
        return view->controlState(index, id);
    return RowControlState::normal;
}

ButtonPictures::ButtonPictures() = default;
ButtonPictures::~ButtonPictures() = default;

QAbstractButton *ButtonPictures::button(const QString &key, const Make &make)
{
    auto found = buttons_.find(key);
    if (found == buttons_.end()) {
        std::unique_ptr<QAbstractButton> made(make());
        made->ensurePolished();
        made->resize(made->sizeHint());
        found = buttons_.emplace(key, std::move(made)).first;
    }
    return found->second.get();
}

QSize ButtonPictures::size(const QString &key, const Make &make)
{
    return button(key, make)->size();
}

void ButtonPictures::paint(QPainter *painter, QPoint at, const QString &key, const Make &make, RowControlState state,
                           const QColor &ground)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString name =
        QStringLiteral("%1/%2/%3/%4").arg(key).arg(int(state)).arg(ratio).arg(ground.name(QColor::HexArgb));
    auto found = pictures_.constFind(name);
    if (found == pictures_.constEnd()) {
        // The button draws itself, under the pointer or held down as the state says.
        QAbstractButton *shown = button(key, make);
        shown->setAttribute(Qt::WA_UnderMouse, state != RowControlState::normal);
        shown->setDown(state == RowControlState::pressed);
        QPixmap picture(shown->size() * ratio);
        picture.setDevicePixelRatio(ratio);
        // On the row's own colour: its text is smoothed against it as on the screen.
        picture.fill(ground);
        shown->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        shown->setDown(false);
        shown->setAttribute(Qt::WA_UnderMouse, false);
        found = pictures_.insert(name, picture);
    }
    painter->drawPixmap(at, *found);
}

RowListView::RowListView(RowListDelegate *delegate, QWidget *parent) : QListView(parent)
{
    delegate->setParent(this);
    setItemDelegate(delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows that wrap their text are measured again at a new width (also when a scroll bar comes).
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    // A stop of Tab only while a row has a control: a list with nothing to press shows no ring.
    setFocusPolicy(Qt::NoFocus);
    // White behind the rows, as behind the dialogs' other lists.
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
}

RowListDelegate *RowListView::rowDelegate() const
{
    return static_cast<RowListDelegate *>(itemDelegate());
}

void RowListView::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &connection : std::as_const(modelConnections_))
        disconnect(connection);
    modelConnections_.clear();
    QListView::setModel(model);
    if (!model)
        return;
    const auto changed = [this] { modelChanged(); };
    modelConnections_ = {
        connect(model, &QAbstractItemModel::rowsInserted, this, changed),
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed),
        connect(model, &QAbstractItemModel::modelReset, this, changed),
        connect(model, &QAbstractItemModel::layoutChanged, this, changed),
        connect(model, &QAbstractItemModel::dataChanged, this, changed),
        // The keyboard's row is lost with the rows: it comes back to the row in the same place.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { removedStop_ = stopRow_.isValid() ? stopRow_.row() : -1; }),
    };
    modelChanged();
}

void RowListView::doItemsLayout()
{
    // Not while hidden: a list moved into its dialog would lay out at the size it has before the
    // dialog is placed, measuring every row of a long list once for nothing.
    if (!isVisible()) {
        layoutWhenShown_ = true;
        return;
    }
    QListView::doItemsLayout();
}

void RowListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    if (std::exchange(layoutWhenShown_, false))
        scheduleDelayedItemsLayout();
}

int RowListView::heightForWidth(int width) const
{
    const int frame = 2 * frameWidth();
    // At the list's own width its rows are as wide as they are now (beside a scroll bar or not).
    const int rowWidth = width == this->width() ? viewport()->width() : width - frame;
    int height = 0;
    if (const QAbstractItemModel *rows = model()) {
        const int count = rows->rowCount(rootIndex());
        for (int row = 0; row < count && height < kFittingLimit; ++row)
            height += rowDelegate()->rowHeight(rows->index(row, 0, rootIndex()), rowWidth);
    }
    return height + frame;
}

QSize RowListView::sizeHint() const
{
    return {QListView::sizeHint().width(), heightForWidth(width())};
}

void RowListView::remeasure()
{
    scheduleDelayedItemsLayout();
    updateGeometry();
}

RowControlState RowListView::controlState(const QModelIndex &index, int id) const
{
    const auto at = [&](const Hit &hit) { return hit.id == id && hit.row == index; };
    if (at(pressed_))
        return at(hover_) ? RowControlState::pressed : RowControlState::hovered;
    return at(hover_) && !pressed_.row.isValid() ? RowControlState::hovered : RowControlState::normal;
}

int RowListView::rowWidthNow() const
{
    return viewport()->width();
}

QList<RowControl> RowListView::controlsOf(const QModelIndex &index) const
{
    return index.isValid() ? rowDelegate()->controls(index, rowWidthNow()) : QList<RowControl>();
}

RowListView::Hit RowListView::hitAt(QPoint inViewport) const
{
    const QModelIndex index = indexAt(inViewport);
    if (!index.isValid())
        return {};
    const QPoint inRow = inViewport - visualRect(index).topLeft();
    const QList<RowControl> controls = controlsOf(index);
    // The last control listed lies on top: a row's buttons over the row's own tap.
    for (auto control = controls.crbegin(); control != controls.crend(); ++control)
        if (control->rect.contains(inRow))
            return {index, control->id};
    return {};
}

void RowListView::repaintRow(const QModelIndex &index)
{
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void RowListView::setHover(const Hit &hit)
{
    if (hit == hover_)
        return;
    const QModelIndex was = hover_.row;
    hover_ = hit;
    repaintRow(was);
    repaintRow(hover_.row);
    if (hover_.row.isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void RowListView::mousePressEvent(QMouseEvent *event)
{
    // Neither the focus nor a selection moves with a click: the row's controls act on release.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = hitAt(event->position().toPoint());
    setHover(pressed_);
    repaintRow(pressed_.row);
}

void RowListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);  // a second press, nothing more
}

void RowListView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    setHover(hitAt(event->position().toPoint()));
}

void RowListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_.row.isValid())
        return;
    const Hit was = pressed_;
    pressed_ = {};
    repaintRow(was.row);
    if (hitAt(event->position().toPoint()) == was)
        emit controlActivated(was.row, was.id);  // last: what it sets off may close the list
}

bool RowListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        QString tip;
        QRect area;
        for (const RowControl &control : controlsOf(hit.row)) {
            if (control.id == hit.id) {
                tip = control.tip;
                area = control.rect.translated(visualRect(hit.row).topLeft());
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), area);
        return true;
    }
    if (event->type() == QEvent::Leave)
        setHover({});
    return QListView::viewportEvent(event);
}

RowListView::Hit RowListView::firstStopFrom(int row, bool down) const
{
    const QAbstractItemModel *rows = model();
    if (!rows)
        return {};
    const int count = rows->rowCount(rootIndex());
    for (int at = row; at >= 0 && at < count; at += down ? 1 : -1) {
        const QModelIndex index = rows->index(at, 0, rootIndex());
        const QList<RowControl> controls = controlsOf(index);
        if (!controls.isEmpty())
            return {index, down ? controls.first().id : controls.last().id};
    }
    return {};
}

RowListView::Hit RowListView::stopAfter(const Hit &from, bool next) const
{
    if (!from.row.isValid()) {
        const int count = model() ? model()->rowCount(rootIndex()) : 0;
        return firstStopFrom(next ? 0 : count - 1, next);
    }
    const QList<RowControl> controls = controlsOf(from.row);
    const auto at = std::find_if(controls.cbegin(), controls.cend(),
                                 [&](const RowControl &control) { return control.id == from.id; });
    if (at != controls.cend()) {
        const qsizetype to = (at - controls.cbegin()) + (next ? 1 : -1);
        if (to >= 0 && to < controls.size())
            return {from.row, controls[to].id};
    } else if (next && !controls.isEmpty()) {
        return {from.row, controls.first().id};
    }
    return firstStopFrom(from.row.row() + (next ? 1 : -1), next);
}

void RowListView::setStop(const Hit &stop)
{
    stopRow_ = stop.row;
    stopId_ = stop.id;
    placeRing();
}

void RowListView::moveStopToRow(int row, bool down)
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (count == 0)
        return;
    Hit to = firstStopFrom(std::clamp(row, 0, count - 1), down);
    if (!to.row.isValid())
        return;
    // The same control in the other row (分享 under 分享), else the row's first.
    const QList<RowControl> controls = controlsOf(to.row);
    const bool same = std::any_of(controls.cbegin(), controls.cend(),
                                  [&](const RowControl &control) { return control.id == stopId_; });
    to.id = same ? stopId_ : controls.first().id;
    setStop(to);
    showStop();
}

void RowListView::focusControl(const QModelIndex &row, int id)
{
    const QList<RowControl> controls = row.isValid() ? controlsOf(row) : QList<RowControl>();
    if (controls.isEmpty())
        return;
    const bool has =
        std::any_of(controls.cbegin(), controls.cend(), [id](const RowControl &control) { return control.id == id; });
    executeDelayedItemsLayout();  // rows just added have their place before it is scrolled to
    setFocus(Qt::OtherFocusReason);
    setStop({row, has ? id : controls.first().id});
    showStop();
}

bool RowListView::focusNextPrevChild(bool next)
{
    // From a widget inside (a row's own widget), or the list hidden or disabled with the focus:
    // handed on as any widget hands it on.
    if (!hasFocus() || !isVisible() || !isEnabled())
        return QListView::focusNextPrevChild(next);
    const Hit to = stopAfter({stopRow_, stopId_}, next);
    if (!to.row.isValid())
        return QListView::focusNextPrevChild(next);  // past the list's last control: on out of it
    setStop(to);
    showStop();
    return true;
}

void RowListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Tab comes to the first control, Shift+Tab to the last; the focus given back (a dialog over
    // the list closed) finds the control it left.
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (event->reason() == Qt::BacktabFocusReason)
        setStop(firstStopFrom(count - 1, false));
    else if (event->reason() == Qt::TabFocusReason || !stopRow_.isValid())
        setStop(firstStopFrom(0, true));
    showStop();
}

void RowListView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        event->ignore();
        return;
    }
    const int row = stopRow_.isValid() ? stopRow_.row() : 0;
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    const auto pageFrom = [&](int direction) {
        // The row a screen above or below the one the keyboard is on.
        const QRect now = stopRow_.isValid() ? visualRect(stopRow_) : QRect();
        const QModelIndex there = indexAt(QPoint(1, now.center().y() + direction * viewport()->height()));
        return there.isValid() ? there.row() : (direction > 0 ? count - 1 : 0);
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        if (!event->isAutoRepeat() && stopRow_.isValid()) {
            const QPersistentModelIndex pressed = stopRow_;
            emit controlActivated(pressed, stopId_);  // last: what it sets off may close the list
        }
        return;
    case Qt::Key_Up:
        moveStopToRow(row - 1, false);
        break;
    case Qt::Key_Down:
        moveStopToRow(row + 1, true);
        break;
    case Qt::Key_PageUp:
        moveStopToRow(pageFrom(-1), false);
        break;
    case Qt::Key_PageDown:
        moveStopToRow(pageFrom(1), true);
        break;
    case Qt::Key_Home:
        moveStopToRow(0, true);
        break;
    case Qt::Key_End:
        moveStopToRow(count - 1, false);
        break;
    default:
        event->ignore();  // Escape and the rest go on to the dialog
        return;
    }
    event->accept();
}

void RowListView::showStop()
{
    if (!stopRow_.isValid())
        return;
    QScrollBar *bar = verticalScrollBar();
    // The whole row when it fits (what the control belongs to), else at least the control.
    const QRect row = visualRect(stopRow_);
    if (row.height() <= viewport()->height()) {
        if (row.top() < 0)
            bar->setValue(bar->value() + row.top());
        else if (row.bottom() >= viewport()->height())
            bar->setValue(bar->value() + row.bottom() - viewport()->height() + 1);
    }
    for (const RowControl &control : controlsOf(stopRow_)) {
        if (control.id != stopId_)
            continue;
        const QRect area = control.rect.translated(visualRect(stopRow_).topLeft());
        if (area.top() < 0)
            bar->setValue(bar->value() + area.top() - kStopMargin);
        else if (area.bottom() >= viewport()->height())
            bar->setValue(bar->value() + area.bottom() - viewport()->height() + 1 + kStopMargin);
    }
    placeRing();
}

void RowListView::placeRing()
{
    QRect part;
    if (stopRow_.isValid()) {
        for (const RowControl &control : controlsOf(stopRow_)) {
            if (control.id != stopId_)
                continue;
            const QRect area = control.rect.translated(visualRect(stopRow_).topLeft());
            // Only a control wholly in sight has a ring: one half scrolled away would show half a ring.
            if (viewport()->rect().contains(area))
                part = area.translated(viewport()->pos());
        }
    }
    focus_ring::ringPart(this, part);
}

void RowListView::schedulePlaceRing()
{
    if (std::exchange(ringPending_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        ringPending_ = false;
        placeRing();
    });
}

void RowListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeRing();
    // What lies under the pointer moved.
    if (viewport()->underMouse())
        setHover(hitAt(viewport()->mapFromGlobal(QCursor::pos())));
}

void RowListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    schedulePlaceRing();
}

void RowListView::updateGeometries()
{
    QListView::updateGeometries();
    verticalScrollBar()->setSingleStep(kScrollStep);
    schedulePlaceRing();
}

void RowListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    if (stopRow_.isValid() && stopRow_.row() >= start && stopRow_.row() <= end)
        removedStop_ = start;
    const auto removed = [&](const Hit &hit) {
        return hit.row.isValid() && hit.row.row() >= start && hit.row.row() <= end;
    };
    if (removed(hover_))
        hover_ = {};
    if (removed(pressed_))
        pressed_ = {};
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void RowListView::modelChanged()
{
    // A list this long scrolls in any dialog: its scroll bar is there from the first layout on, so
    // the rows are not measured once beside none and again beside it.
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    setVerticalScrollBarPolicy(count > kSurelyScrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    updateGeometry();
    // The keyboard was on a row that went: it goes on to the row now in its place.
    if (removedStop_ >= 0) {
        const int row = std::exchange(removedStop_, -1);
        if (hasFocus()) {
            stopRow_ = QPersistentModelIndex();
            moveStopToRow(std::min(row, count - 1), row < count);
        }
    }
    schedulePlaceRing();
    // At once: a Tab pressed as soon as the rows came in finds them.
    updateFocusPolicy();
}

void RowListView::updateFocusPolicy()
{
    const bool stops = firstStopFrom(0, true).row.isValid();
    setFocusPolicy(stops ? Qt::TabFocus : Qt::NoFocus);
}
