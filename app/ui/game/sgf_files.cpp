/*
 * Takes a path through a size-capped raw read, decoding and a search for a game tree, and for a
 * full load also through the parse and the check for refused moves, which run on a worker with the
 * read. Saving encodes the text and hands it to the same file layer. Errors of that layer are
 * caught here and rethrown through one helper with wording meant for the player.
 */
#include "ui/game/sgf_files.h"

#include "core/sgf.h"
#include "toolkit/regular_file.h"
#include "toolkit/worker_task.h"

#include <stdexcept>

namespace sgf_files {

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

}  // namespace

bool holdsGameTree(const QString &text)
{
    // Each "(" gets its turn, so "note (a) (;B[dd])" passes: the first is followed by "a", the
    // second by ";".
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
    const QString tooLarge =
        QStringLiteral("文件太大（超过 %1 MB），不是棋谱文件").arg(kMaxGameFileBytes / (1024 * 1024));
    std::optional<QByteArray> bytes;
    try {
        // The player's file may be a link to it; what it leads to must be a regular file (a FIFO
        // would wait for a writer for ever).
        bytes = regular_file::read(path, kMaxGameFileBytes, regular_file::Links::follow);
    } catch (const regular_file::Error &error) {
        switch (error.kind()) {
        case regular_file::Error::Kind::tooLarge:
            // fail never returns, so no case runs on into the next; only an io error leaves the
            // switch.
            fail(tooLarge);
        case regular_file::Error::Kind::notRegular:
        case regular_file::Error::Kind::link:
            fail(QStringLiteral("这不是普通文件，不是棋谱文件"));
        case regular_file::Error::Kind::io:
            break;
        }
        fail(QStringLiteral("无法读取文件（%1）").arg(error.reason()));
    }
    // An empty optional is the read's answer for a file that does not exist, apart from the errors
    // caught above.
    if (!bytes)
        fail(QStringLiteral("无法读取文件（%1）").arg(QStringLiteral("文件不存在")));
    QString text = QString::fromStdString(decodeSgfBytes(std::string_view(bytes->constData(), size_t(bytes->size()))));
    if (!holdsGameTree(text))
        fail(QStringLiteral("文件里没有可读的 SGF 棋谱"));
    return text;
}

QCoro::Task<GameFile> readGameRecord(QString path)
{
    // The closure holds its own copy of the path for use on the worker thread.
    auto read = [path] {
        GameFile file{parseSgf(readGameFile(path).toStdString()), {}};
        file.refused = game_texts::refusedRecordMoves(file.record);
        return file;
    };
    co_return co_await toolkit::onWorker(std::move(read));
}

void writeGameFile(const QString &path, const QString &text)
{
    regular_file::WriteOptions options;
    options.durability = regular_file::Durability::synced;
    // A link the player keeps to the file is followed: its target is the game file.
    options.links = regular_file::Links::follow;
    try {
        regular_file::write(path, text.toUtf8(), options);
    } catch (const regular_file::Error &error) {
        if (error.kind() != regular_file::Error::Kind::io)
            fail(QStringLiteral("这里不是普通文件，不能存为棋谱"));
        fail(QStringLiteral("无法写入文件（%1）").arg(error.reason()));
    }
}

}  // namespace sgf_files
