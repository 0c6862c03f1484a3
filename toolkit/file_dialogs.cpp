#include "toolkit/file_dialogs.h"

#include "toolkit/completer.h"
#include "toolkit/user_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>
#include <QTreeView>

#include <memory>

namespace toolkit {

namespace {

constexpr int kSizeColumn = 1;
constexpr int kKindColumn = 2;
constexpr int kDateColumn = 3;

// The file system model writes its sizes and dates in the system's locale (English under LANG=C)
// and its kinds in English, which Qt's Chinese translation leaves as they are; the dialog shows
// them in the interface's language.
class InterfaceLanguage : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSizeColumn && !files->isDir(source)) {
            const qint64 bytes = files->size(source);
            return bytes < 1024 ? QStringLiteral("%1 字节").arg(bytes)
                                : QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
        }
        if (index.column() == kDateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (index.column() == kKindColumn) {
            if (files->isDir(source))
                return QStringLiteral("文件夹");
            const QString suffix = files->fileInfo(source).suffix();
            return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

QString documentsFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return userHome();
}

QFileDialog *newFileDialog(QWidget *parent, const QString &folder)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setProxyModel(new InterfaceLanguage(dialog));
    dialog->setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : documentsFolder());
    dialog->resize(760, 480);
    // The detail view's columns as wide as a name and a whole date need.
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(details->font());
        const QString widest = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
        details->header()->resizeSection(0, 300);
        details->header()->resizeSection(kDateColumn, metrics.horizontalAdvance(widest) + 24);
    }
    return dialog;
}

QCoro::Task<std::optional<QStringList>> runFileDialog(QFileDialog *dialog)
{
    Completer<int> closed;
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

}  // namespace toolkit
