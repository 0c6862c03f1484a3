#include "ui/game/sgf_files.h"

#include "core/sgf.h"
#include "toolkit/worker_task.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace sgffiles {

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

}  // namespace

bool holdsGameTree(const QString &text)
{
    for (qsizetype at = text.indexOf(QLatin1Char('(')); at >= 0; at = text.indexOf(QLatin1Char('('), at + 1)) {
        qsizetype next = at + 1;
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        if (next < text.size() && text.at(next) == QLatin1Char(';'))
            return true;
    }
    return false;
}

QString readGameFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && info.isFile() && info.size() > kMaxGameFileBytes)
        fail(QStringLiteral("文件太大（超过 %1 MB），不是棋谱文件").arg(kMaxGameFileBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取文件（%1）").arg(file.errorString()));
    // Read one byte past the limit: a file that grew after the check is refused all the same.
    const QByteArray bytes = file.read(kMaxGameFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("无法读取文件（%1）").arg(file.errorString()));
    if (bytes.size() > kMaxGameFileBytes)
        fail(QStringLiteral("文件太大（超过 %1 MB），不是棋谱文件").arg(kMaxGameFileBytes / (1024 * 1024)));
    const QString text =
        QString::fromStdString(decodeSgfBytes(std::string_view(bytes.constData(), size_t(bytes.size()))));
    if (!holdsGameTree(text))
        fail(QStringLiteral("文件里没有可读的 SGF 棋谱"));
    return text;
}

QCoro::Task<SgfGame> readGameRecord(QString path)
{
    auto read = [path] { return parseSgf(readGameFile(path).toStdString()); };
    co_return co_await toolkit::onWorker(std::move(read));
}

void writeGameFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        fail(file.errorString());
}

}  // namespace sgffiles
