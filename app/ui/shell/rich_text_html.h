#pragma once
// The feedback editor's document as plain HTML for e-mail: paragraphs, headings, numbered and
// bulleted lists, bold, italic, underline and images by their URL; nothing else.

#include <QString>

class QTextDocument;

QString richTextHtml(const QTextDocument &document);

// No text but white space and no image.
bool richTextIsEmpty(const QTextDocument &document);
