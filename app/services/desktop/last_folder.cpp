/*
 * Keeps one small text file per kind of chooser through preference_file. Failures end here as a
 * debug line, so a chooser loses no more than its starting folder.
 */
#include "services/desktop/last_folder.h"

#include "services/config/preference_file.h"

#include <QDebug>
#include <QFileInfo>

namespace last_folder {

namespace {

QString fileName(Kind kind)
{
    return kind == Kind::games ? QStringLiteral("last_folder_games") : QStringLiteral("last_folder_pictures");
}

}  // namespace

QCoro::Task<QString> read(Kind kind)
{
    try {
        const std::optional<QString> folder = co_await preference_file::read(fileName(kind));
        co_return folder.value_or(QString()).trimmed();
    } catch (const std::exception &error) {
        qDebug().noquote() << "last_folder.read 失败：" + QString::fromUtf8(error.what());
        co_return QString();
    }
}

QCoro::Task<> remember(Kind kind, QString chosenFile)
{
    try {
        // For "/home/a/games/x.sgf" the stored text is "/home/a/games"; a relative path is first
        // resolved against the working directory.
        co_await preference_file::write(fileName(kind), QFileInfo(chosenFile).absolutePath());
    } catch (const std::exception &error) {
        qDebug().noquote() << "last_folder.remember 失败：" + QString::fromUtf8(error.what());
    }
}

}  // namespace last_folder
