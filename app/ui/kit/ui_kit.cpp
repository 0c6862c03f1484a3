#include "ui/kit/ui_kit.h"

#include "ui/kit/focus_ring.h"

#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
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
    DropdownItemDelegate(QComboBox *combo) : QStyledItemDelegate(combo), combo_(combo) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QFont bold = option.font;
        bold.setBold(true);
        const int text = QFontMetrics(bold).horizontalAdvance(index.data(Qt::DisplayRole).toString());
        return {text + 42, qMax(QStyledItemDelegate::sizeHint(option, index).height(), 32)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool current = index.row() == combo_->currentIndex();
        const bool hovered = option.state.testAnyFlags(QStyle::State_Selected | QStyle::State_MouseOver);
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
        const theme::Role role = !isEnabled() ? theme::Role::disabledText
                                 : property("look").toString() == QLatin1String("denseDropdown")
                                     ? theme::Role::accent
                                     : theme::Role::mutedText;
        p.setPen(QPen(theme::color(role), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(width() - 8, height() / 2.0);
        p.drawPolyline(QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
    }

    void wheelEvent(QWheelEvent *e) override
    {
        if (wheel_)
            QComboBox::wheelEvent(e);
        else
            e->ignore();
    }

private:
    bool wheel_;
    bool delegated_ = false;
};

class FittingScrollArea : public QScrollArea {
public:
    void setContent(QWidget *content)
    {
        setWidget(content);
        content->installEventFilter(this);
    }
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        const int frame = 2 * frameWidth();
        return {content.width() + frame + verticalScrollBar()->sizeHint().width(), content.height() + frame};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    // Wrapping texts are as tall as the width the dialog gives them, not as their narrow size hint
    // says: a dialog sized by its width keeps no empty band under its content.
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        const int frame = 2 * frameWidth();
        return widget()->heightForWidth(width - frame) + frame;
    }

protected:
    // The content's wanted size changed (an error line appeared): the dialog around grows with it
    // instead of scrolling what was in view away.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

QWidget *dropdownBox(QWidget *control, std::optional<QMargins> padding, std::optional<int> width)
{
    auto *frame = new DropdownFrame;
    frame->setObjectName(QStringLiteral("dropdownBox"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(padding.value_or(QMargins(12, 4, 12, 4)));
    layout->setSpacing(0);
    layout->addWidget(control);
    if (width)
        frame->setFixedWidth(*width);
    // The focus is drawn round the box the player sees, not round the control inside it.
    focus_ring::ringAround(control, frame);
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
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *menu = static_cast<QWidget *>(watched);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(menu->rect()), kMenuRadius, kMenuRadius);
            menu->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        return false;
    }
};

QMenu *cardMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setProperty("look", QStringLiteral("card"));
    menu->installEventFilter(new RoundedMask(menu));
    return menu;
}

QComboBox *dropdown(const char *look, bool wheelChangesValue, QWidget *parent)
{
    auto *combo = new Dropdown(wheelChangesValue, parent);
    theme::setLook(combo, look);
    return combo;
}

QScrollArea *fittingScroll(QWidget *content)
{
    auto *scroll = new FittingScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of Tab of its own (it would show nothing): Tab goes to the controls inside, and the
    // area scrolls to the one that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setContent(content);
    // White behind the content; the scroll bars keep the application's look.
    scroll->setBackgroundRole(QPalette::Base);
    scroll->viewport()->setBackgroundRole(QPalette::Base);
    content->setBackgroundRole(QPalette::Base);
    content->setAutoFillBackground(true);
    return scroll;
}

namespace {

// The dot of a list item, drawn where the first line of its label has its middle.
class BulletDot : public QWidget {
public:
    BulletDot(QLabel *label, const QColor &colour) : label_(label), colour_(colour) { setFixedWidth(14); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QFontMetricsF metrics(label_->font());
        const qreal y = label_->contentsMargins().top() + metrics.height() / 2;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawEllipse(QPointF(4, y), 3, 3);
    }

private:
    QLabel *label_;
    QColor colour_;
};

}  // namespace

QWidget *bulletLine(QLabel *label, const QColor &dot)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(new BulletDot(label, dot));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

void submitOnEnter(std::initializer_list<QLineEdit *> fields, QAbstractButton *submit)
{
    for (QLineEdit *field : fields)
        if (field)
            QObject::connect(field, &QLineEdit::returnPressed, submit, &QAbstractButton::click);
}
