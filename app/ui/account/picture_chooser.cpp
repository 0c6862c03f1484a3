/*
 * Both functions are coroutines, so the UI thread goes on handling events while the dialog is open
 * or the file is being read. They share no state: the caller takes the path from the first and
 * hands it to the second.
 */
#include "ui/account/picture_chooser.h"

#include "services/desktop/last_folder.h"
#include "toolkit/file_dialogs.h"
#include "toolkit/regular_file.h"
#include "toolkit/worker_task.h"

#include <QFileDialog>
#include <QPointer>

QCoro::Task<std::optional<QString>> choosePictureFile(QWidget *parent, QString title, QString nameFilter)
{
    QPointer<QWidget> owner(parent);
    const QString folder = co_await last_folder::read(last_folder::Kind::pictures);
    // The parent can be destroyed during the wait above; the guarded pointer is then null.
    if (!owner)
        co_return std::nullopt;
    QFileDialog *dialog = toolkit::newFileDialog(owner, folder);
    dialog->setWindowTitle(title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter);
    const std::optional<QStringList> files = co_await toolkit::runFileDialog(dialog);
    if (!files)
        co_return std::nullopt;
    const QString chosen = files->first();
    co_await last_folder::remember(last_folder::Kind::pictures, chosen);
    co_return chosen;
}

QCoro::Task<std::optional<QByteArray>> readPictureFile(QString path, qint64 maxBytes)
{
    // The closure owns its path, so the worker needs nothing from the caller.
    auto read = [path = std::move(path), maxBytes] {
        return regular_file::read(path, maxBytes, regular_file::Links::follow);
    };
    co_return co_await toolkit::onWorker(std::move(read));
}
