#include "ui/kit/plain_tooltip.h"

#include <QTextDocument>

// Escapes text that resembles markup and returns other text unchanged.
QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
