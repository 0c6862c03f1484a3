/*
 * Writes a text document as plain HTML and tells whether it holds anything worth sending. The
 * document is walked block by block, each block's fragments are turned into inline markup, and the
 * result is wrapped as a list item, a heading or a paragraph. The one state carried between blocks
 * is the list still open.
 */
#include "ui/shell/rich_text_html.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace {

QString fragmentHtml(const QTextFragment &fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
        // Escaped because it lands inside a quoted attribute.
        const QString source = format.toImageFormat().name().toHtmlEscaped();
        QString images;
        for (int i = 0; i < fragment.length(); ++i)  // adjacent identical images share a fragment
            images += QStringLiteral("<img src=\"%1\"/>").arg(source);
        return images;
    }
    // Escaped before any tag is added, or the tags would be escaped too.
    QString text = fragment.text().toHtmlEscaped();
    text.replace(QChar::LineSeparator, QLatin1String("<br/>"));
    if (format.fontUnderline())
        text = QStringLiteral("<u>") + text + QStringLiteral("</u>");
    if (format.fontItalic())
        text = QStringLiteral("<i>") + text + QStringLiteral("</i>");
    // Each wrapper encloses the earlier ones: bold outside italic outside underline. Weights below
    // Bold, such as DemiBold, are not marked.
    if (format.fontWeight() >= QFont::Bold)
        text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
    return text;
}

QString blockContent(const QTextBlock &block)
{
    QString html;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().isValid())
            html += fragmentHtml(it.fragment());
    // An empty block gets a line break, so that a blank line keeps its height.
    return html.isEmpty() ? QStringLiteral("<br/>") : html;
}

}  // namespace

QString richTextHtml(const QTextDocument &document)
{
    QString html;
    QTextList *openList = nullptr;
    auto closeList = [&] {
        if (!openList)
            return;
        // Read from the list being closed, so the end tag matches its start tag.
        const bool ordered = openList->format().style() == QTextListFormat::ListDecimal;
        html += ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
        openList = nullptr;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextList *list = block.textList();
        // Compared by list object: blocks of one list share a pair of tags, and two lists in a row
        // get one each.
        if (list != openList) {
            closeList();
            if (list) {
                html += list->format().style() == QTextListFormat::ListDecimal ? QStringLiteral("<ol>")
                                                                               : QStringLiteral("<ul>");
                openList = list;
            }
        }
        const QString content = blockContent(block);
        // Level 0 is ordinary text, and being in a list takes precedence over a heading level.
        const int heading = block.blockFormat().headingLevel();
        if (list)
            html += QStringLiteral("<li>") + content + QStringLiteral("</li>");
        else if (heading > 0)
            html += QStringLiteral("<h%1>%2</h%1>").arg(heading).arg(content);
        else
            html += QStringLiteral("<p>") + content + QStringLiteral("</p>");
    }
    // Closes a list that runs to the document's last block.
    closeList();
    return html;
}

bool richTextIsEmpty(const QTextDocument &document)
{
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // One picture is content enough, even without text; blanks and empty lines alone are
            // not.
            if (it.fragment().charFormat().isImageFormat())
                return false;
            text += it.fragment().text();
        }
    return text.trimmed().isEmpty();
}
