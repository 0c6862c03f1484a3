#include "ui/kit/balanced_label.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

int lineCount(const QFontMetrics &metrics, const QString &text, int width)
{
    const QRect box = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    return std::max(1, (box.height() + metrics.leading()) / metrics.lineSpacing());
}

// The narrowest width (at least half of `width`) at which one paragraph keeps its line count.
int paragraphWidth(const QFontMetrics &metrics, const QString &paragraph, int width)
{
    const int lines = lineCount(metrics, paragraph, width);
    if (lines <= 1)
        return std::min(width, metrics.horizontalAdvance(paragraph));
    int low = width / 2, high = width;  // the narrowest width in [low, high] that keeps `lines`
    while (low < high) {
        const int mid = (low + high) / 2;
        if (lineCount(metrics, paragraph, mid) <= lines)
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

}  // namespace

BalancedLabel::BalancedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

int BalancedLabel::balancedWidth(const QString &text, const QFont &font, int width)
{
    // Each paragraph is balanced on its own; the widest of them keeps every one of them.
    const QFontMetrics metrics(font);
    int balanced = 0;
    bool wraps = false;
    for (const QString &paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty())
            continue;
        wraps |= lineCount(metrics, paragraph, width) > 1;
        balanced = std::max(balanced, paragraphWidth(metrics, paragraph, width));
    }
    return wraps ? balanced : width;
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

QString keepNamesWhole(const QString &text)
{
    constexpr QChar kWordJoiner(0x2060);
    constexpr QChar kNoBreakSpace(0x00A0);
    QString out;
    out.reserve(text.size() * 2);
    bool inName = false;
    for (const QChar c : text) {
        if (c == u'」')
            inName = false;
        if (inName) {
            if (!out.endsWith(u'「'))
                out += kWordJoiner;
            out += c == u' ' ? kNoBreakSpace : c;
        } else {
            out += c;
        }
        if (c == u'「')
            inName = true;
    }
    return out;
}

QString keepWhole(const QString &phrase)
{
    constexpr QChar kWordJoiner(0x2060);
    constexpr QChar kNoBreakSpace(0x00A0);
    QString out;
    out.reserve(phrase.size() * 2);
    for (const QChar c : phrase) {
        if (!out.isEmpty())
            out += kWordJoiner;
        out += c == u' ' ? kNoBreakSpace : c;
    }
    return out;
}
