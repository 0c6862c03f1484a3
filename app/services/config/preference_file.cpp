#include "services/config/preference_file.h"

#include "services/config/app_paths.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace preference_file {

QCoro::Task<std::optional<QString>> read(QString name)
{
    const QString path = co_await AppPaths::file(std::move(name));
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return QString::fromUtf8(file.readAll());
}

QCoro::Task<> write(QString name, QString text)
{
    const QString path = co_await AppPaths::file(std::move(name));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    file.write(text.toUtf8());
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

}  // namespace preference_file
