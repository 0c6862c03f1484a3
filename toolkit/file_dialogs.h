#pragma once
// The program's file choosers: Qt's own file dialog (the same on every desktop), opening in the
// folder last used for its kind of file or else in the user's documents, its texts and dates in
// the interface's language. Shown without a nested event loop.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;
class QWidget;

namespace toolkit {

// The user's documents folder when it exists, else the home folder.
QString documentsFolder();

// A file dialog of `parent`, window-modal, opening in `folder` when that is an existing folder and
// in documentsFolder() otherwise. Its sizes and dates follow the default locale (the interface's),
// not the system's, and its kinds of file read in Chinese.
QFileDialog *newFileDialog(QWidget *parent, const QString &folder);

// Shows the dialog and waits for it to close; the chosen files when it was confirmed with at least
// one, none when it was cancelled or went away with its window. The dialog is deleted afterwards.
QCoro::Task<std::optional<QStringList>> runFileDialog(QFileDialog *dialog);

}  // namespace toolkit
