/*
 * Builds a file dialog for each request, sets it up for saving or opening, and suspends the caller
 * until it is answered. Both paths start from makeDialog and return nullopt when no file was
 * chosen. The suffix is enforced on the result as well, since a typed name can get round the name
 * filter.
 */
#include "qt_dialog_backend.h"

#include "toolkit/file_dialogs.h"

#include <QFileDialog>

namespace runner {

namespace {

QFileDialog *makeDialog(QWidget *window, const QString &folder)
{
    QFileDialog *dialog = toolkit::newFileDialog(window, folder);
    dialog->setNameFilter(kSgfNameFilter);
    return dialog;
}

}  // namespace

bool isSgfPath(const QString &path)
{
    return path.endsWith(QStringLiteral(".sgf"), Qt::CaseInsensitive);
}

// "game" becomes "game.sgf", while "game.SGF" is kept as it is.
QString withSgfSuffix(const QString &path)
{
    return isSgfPath(path) ? path : path + QStringLiteral(".sgf");
}

QtDialogBackend::QtDialogBackend(QWidget *window) : window_(window) {}

QCoro::Task<std::optional<QString>> QtDialogBackend::chooseSaveFile(QString suggestedName, QString folder)
{
    QFileDialog *dialog = makeDialog(window_, folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("sgf"));  // so the overwrite question asks about the real name
    dialog->selectFile(suggestedName);
    const auto files = co_await toolkit::runFileDialog(dialog);
    if (!files)
        co_return std::nullopt;
    // The dialog's default suffix goes only to names without one, so a typed "game.txt" arrives
    // unchanged and becomes "game.txt.sgf" here.
    co_return withSgfSuffix(files->first());
}

QCoro::Task<std::optional<QString>> QtDialogBackend::chooseOpenFile(QString folder)
{
    QFileDialog *dialog = makeDialog(window_, folder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const auto files = co_await toolkit::runFileDialog(dialog);
    if (!files || !isSgfPath(files->first()))
        co_return std::nullopt;
    co_return files->first();
}

}  // namespace runner
