#include "ui/kit/ui_kit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

constexpr QRgb kDropdownFill = 0xFFF1F0EC;
constexpr qreal kDropdownRadius = 10;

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
        painter.fillPath(path, QColor::fromRgba(kDropdownFill));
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
    return frame;
}
