#include "qt_dialog_backend.h"

#include <memory>

#include "toolkit/completer.h"

#include <QFileDialog>

namespace runner {

namespace {

QFileDialog *makeDialog(QWidget *window)
{
    auto *dialog = new QFileDialog(window);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(kSgfNameFilter);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

// Shows the dialog and waits for it to close; the chosen files when it was confirmed.
QCoro::Task<std::optional<QStringList>> run(QFileDialog *dialog)
{
    toolkit::Completer<int> closed;
    // A dialog that goes away with its window closes without a finished signal. `destroyed` comes
    // from inside the widget's destructor, before a QPointer to it reads null: the flag, not a
    // guard, says whether it may still be read.
    const auto gone = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::finished, dialog, [closed](int code) { closed.complete(code); });
    QObject::connect(dialog, &QObject::destroyed, [closed, gone] {
        *gone = true;
        closed.complete(QDialog::Rejected);
    });
    dialog->open();
    const int code = co_await closed;
    if (*gone)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (code != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
        co_return std::nullopt;
    co_return files;
}

}  // namespace

bool isSgfPath(const QString &path)
{
    return path.endsWith(QStringLiteral(".sgf"), Qt::CaseInsensitive);
}

QString withSgfSuffix(const QString &path)
{
    return isSgfPath(path) ? path : path + QStringLiteral(".sgf");
}

QtDialogBackend::QtDialogBackend(QWidget *window) : window_(window) {}

QCoro::Task<std::optional<QString>> QtDialogBackend::chooseSaveFile(QString suggestedName)
{
    QFileDialog *dialog = makeDialog(window_);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("sgf"));  // so the overwrite question asks about the real name
    dialog->selectFile(suggestedName);
    const auto files = co_await run(dialog);
    if (!files)
        co_return std::nullopt;
    co_return withSgfSuffix(files->first());
}

QCoro::Task<std::optional<QString>> QtDialogBackend::chooseOpenFile()
{
    QFileDialog *dialog = makeDialog(window_);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const auto files = co_await run(dialog);
    if (!files || !isSgfPath(files->first()))
        co_return std::nullopt;
    co_return files->first();
}

}  // namespace runner
