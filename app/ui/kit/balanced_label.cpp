#include "ui/kit/balanced_label.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

int lineCount(const QFontMetrics &metrics, const QString &text, int width)
{
    const QRect box = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    return std::max(1, (box.height() + metrics.leading()) / metrics.lineSpacing());
}

}  // namespace

BalancedLabel::BalancedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

int BalancedLabel::balancedWidth(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    const int lines = lineCount(metrics, text, width);
    if (lines <= 1)
        return width;
    int low = width / 2, high = width;  // the narrowest width in [low, high] that keeps `lines`
    while (low < high) {
        const int mid = (low + high) / 2;
        if (lineCount(metrics, text, mid) <= lines)
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

void BalancedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A little slack, so that the label's own layout never needs a line more than measured here.
    const int spare = std::max(0, width() - balancedWidth(text(), font(), width()) - 4);
    const QMargins margins =
        alignment() & Qt::AlignHCenter ? QMargins(spare / 2, 0, spare - spare / 2, 0) : QMargins(0, 0, spare, 0);
    if (margins != contentsMargins())
        setContentsMargins(margins);
}
