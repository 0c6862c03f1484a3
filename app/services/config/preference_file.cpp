/*
 * Turns a bare name into a path in the data folder and moves UTF-8 text through private_file,
 * which caps what is read and replaces the whole file on a write.
 */
#include "services/config/preference_file.h"

#include "services/config/app_paths.h"
#include "services/config/private_file.h"

namespace preference_file {

QCoro::Task<std::optional<QString>> read(QString name)
{
    const QString path = co_await AppPaths::file(std::move(name));
    const std::optional<QByteArray> content = private_file::read(path, private_file::kSmallFile);
    if (!content)
        co_return std::nullopt;
    co_return QString::fromUtf8(*content);
}

QCoro::Task<> write(QString name, QString text)
{
    const QString path = co_await AppPaths::file(std::move(name));
    private_file::write(path, text.toUtf8());
}

}  // namespace preference_file
