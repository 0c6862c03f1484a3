/*
 * Draws the application's drop-downs and card menus on top of Qt's own. dropdown makes the combo
 * box, which adds its own arrow to the styled box and gets its list delegate at the first opening;
 * dropdownBox can then wrap such a control in a rounded frame that carries the focus ring.
 * cardMenu makes a frameless menu whose event filter cuts the window to round corners. The current
 * entry, the arrow's colour and the menu's mask are read or computed when needed, so they follow
 * later changes.
 */
#include "ui/kit/dropdown.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <QWidget>

namespace {

constexpr qreal kDropdownRadius = 10;
constexpr qreal kMenuRadius = 10;

class DropdownFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kDropdownRadius, kDropdownRadius);
        painter.fillPath(path, theme::color(theme::Role::surfaceWarm));
    }
};

// The list of a drop-down: roomy rows, the current entry with a check mark at the right.
class DropdownItemDelegate : public QStyledItemDelegate {
public:
    // The combo box is both parent and data source, so the delegate does not outlive the pointer
    // it keeps.
    DropdownItemDelegate(QComboBox *combo) : QStyledItemDelegate(combo), combo_(combo) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Measured in bold although only the current entry is drawn so: each row then has room for
        // its text when it becomes the current one.
        QFont bold = option.font;
        bold.setBold(true);
        const int text = QFontMetrics(bold).horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // The 42 pixels are the margins that paint takes off, 12 at the left and 30 at the right
        // for the check mark. A text of 100 pixels asks for 142 and is drawn in exactly 100.
        return {text + 42, qMax(QStyledItemDelegate::sizeHint(option, index).height(), 32)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The combo box's committed choice, which stays put while the highlight moves through the
        // open list.
        const bool current = index.row() == combo_->currentIndex();
        const bool hovered = option.state.testAnyFlags(QStyle::State_Selected | QStyle::State_MouseOver);
        // The view paints its other rows with the same painter, so font, pen and render hint are
        // put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (hovered)
            painter->fillRect(option.rect, theme::color(theme::Role::accentSoft));
        QFont font = option.font;
        font.setBold(current);
        painter->setFont(font);
        painter->setPen(theme::color(current ? theme::Role::accent : theme::Role::text));
        painter->drawText(option.rect.adjusted(12, 0, -30, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        if (current) {
            painter->setPen(QPen(theme::color(theme::Role::accent), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The mark reaches 5 pixels to either side of this point, from 21 to 11 pixels before
            // the right edge, and so stays inside the 30 kept free of text.
            const QPointF c(option.rect.right() - 16, option.rect.center().y() + 0.5);
            painter->drawPolyline(QPolygonF({c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -3.5)}));
        }
        painter->restore();
    }

private:
    QComboBox *combo_;
};

class Dropdown : public QComboBox {
public:
    Dropdown(bool wheelChangesValue, QWidget *parent) : QComboBox(parent), wheel_(wheelChangesValue)
    {
        setCursor(Qt::PointingHandCursor);
    }

    // The list's delegate, and with it the popup Qt builds for it, waits for the first opening:
    // the closed box never uses them.
    void showPopup() override
    {
        // Set once only: another opening would otherwise create one more delegate, and each would
        // live as long as the combo box.
        if (!delegated_) {
            delegated_ = true;
            setItemDelegate(new DropdownItemDelegate(this));
        }
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Disabled wins over the look. The property is read at each paint, so a look given after
        // construction still counts.
        const theme::Role role = !isEnabled() ? theme::Role::disabledText
                                 : property("look").toString() == QLatin1String("denseDropdown")
                                     ? theme::Role::accent
                                     : theme::Role::mutedText;
        p.setPen(QPen(theme::color(role), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The arrow is 8 pixels wide around this point, which leaves 4 pixels to the right edge.
        const QPointF c(width() - 8, height() / 2.0);
        p.drawPolyline(QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
    }

    void wheelEvent(QWheelEvent *e) override
    {
        // An ignored wheel event goes on to the parent, so a scrolling page keeps moving when the
        // pointer crosses a closed box.
        if (wheel_)
            QComboBox::wheelEvent(e);
        else
            e->ignore();
    }

private:
    bool wheel_;
    bool delegated_ = false;
};

}  // namespace

QWidget *dropdownBox(QWidget *control, std::optional<QMargins> padding, std::optional<int> width)
{
    auto *frame = new DropdownFrame;
    frame->setObjectName(QStringLiteral("dropdownBox"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(padding.value_or(QMargins(12, 4, 12, 4)));
    layout->setSpacing(0);
    // The layout makes the control a child of the frame, which from then on owns it. The frame
    // itself is returned without a parent.
    layout->addWidget(control);
    if (width)
        frame->setFixedWidth(*width);
    // The focus is drawn round the box the player sees, not round the control inside it.
    focus_ring::ringAround(control, frame);
    // The same radius as the painted corners, so that the ring follows them.
    focus_ring::setRadius(frame, kDropdownRadius);
    return frame;
}

// Clips a card menu's window to its rounded shape, so that no square corners show with or
// without a compositor.
class RoundedMask : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The mask is fixed to one size, so it is rebuilt whenever the menu is resized or shown; a
        // stale one would cut off entries added since.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *menu = static_cast<QWidget *>(watched);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(menu->rect()), kMenuRadius, kMenuRadius);
            menu->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        // The menu still has to handle these events itself, so nothing is swallowed.
        return false;
    }
};

QMenu *cardMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The new flags are added to the existing ones, since replacing them would lose the popup type
    // that makes the menu close on a click outside.
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setProperty("look", QStringLiteral("card"));
    // The filter is a child of the menu it watches, so the two go together.
    menu->installEventFilter(new RoundedMask(menu));
    return menu;
}

QComboBox *dropdown(const char *look, bool wheelChangesValue, QWidget *parent)
{
    auto *combo = new Dropdown(wheelChangesValue, parent);
    theme::setLook(combo, look);
    return combo;
}
