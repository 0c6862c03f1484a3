// The engine's files: the installed engine's discovery and the two configuration files.
#include "engine/local_katago_engine.h"

#include "engine/engine_config.h"
#include "engine/engine_file_failure.h"
#include "toolkit/regular_file.h"
#include "toolkit/user_folders.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A configuration is a few kilobytes; a larger file is none the program wrote.
constexpr qint64 kConfigFileCap = 1024 * 1024;
constexpr qint64 kRecordCap = 1024;

GoEngineException fileFailure(EngineFileFailure::Use use, const QString &path, const regular_file::Error &error)
{
    return GoEngineException(engineFileFailureText(engineFileFailure(use, path, error)));
}

// Why a folder could not be made: a file in the place of the folder or of one above it, or the
// system's refusal to make the first one missing.
EngineFileFailure folderFailure(const QString &path)
{
    using Kind = EngineFileFailure::Kind;
    const EngineFileFailure::Use use = EngineFileFailure::Use::makeFolder;
    QString missing = path;
    for (QString part = path; !part.isEmpty();) {
        const QFileInfo info(part);
        if (info.exists() || info.isSymLink()) {
            if (!info.isDir())
                return {Kind::folderBlocked, use, part, {}};
            break;
        }
        missing = part;
        const QString up = info.absolutePath();
        if (up == part)
            break;
        part = up;
    }
    if (::mkdir(QFile::encodeName(missing).constData(), 0700) == 0) {
        ::rmdir(QFile::encodeName(missing).constData());  // made now, so not the cause: say only what failed
        return {Kind::other, use, path, {}};
    }
    const int code = errno;
    return {engineFileFailureKind(code), use, missing, QString::fromLocal8Bit(std::strerror(code))};
}

QByteArray fingerprintOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The fingerprint of what was written last is kept beside the configuration, so clearing the
// engine's cache (katago_home) forgets nothing; older versions kept it in katago_home.
QString recordPath(const QString &config)
{
    return QFileInfo(config).absolutePath() + QStringLiteral("/.written-") + QFileInfo(config).fileName();
}

std::optional<QByteArray> fingerprintIn(const QString &record)
{
    try {
        if (const auto content = regular_file::read(record, kRecordCap))
            return content->trimmed();
    } catch (const regular_file::Error &) {
        // Unreadable: as if there were none.
    }
    return std::nullopt;
}

QString olderRecordPath(const QString &config)
{
    return LocalKataGoEngine::homeDataDirOf(config) + QStringLiteral("/.written-") + QFileInfo(config).fileName();
}

std::optional<QByteArray> writtenFingerprint(const QString &config)
{
    if (auto fingerprint = fingerprintIn(recordPath(config)))
        return fingerprint;
    return fingerprintIn(olderRecordPath(config));
}

void writeRecord(const QString &config, const QByteArray &fingerprint)
{
    try {
        regular_file::writePrivate(recordPath(config), fingerprint + '\n');
    } catch (const regular_file::Error &error) {
        // The file is what this start would write, so the next start still knows it as its own.
        qWarning().noquote() << QStringLiteral("引擎配置的写入记录未能保存：") + QString::fromUtf8(error.what());
    }
}

std::optional<QString> firstExisting(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> findNormalModel(const EnginePlaces &places)
{
    const QString own = places.home + QStringLiteral("/.katago/models/normal.bin.gz");
    if (QFileInfo(own).isFile())
        return own;
    for (const QString &folder : places.shareFolders()) {
        // Sorted by name, so the same network is chosen on every start.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString path = folder + QLatin1Char('/') + entry.fileName();
            if (path.contains(QStringLiteral("kata1")) && path.endsWith(QStringLiteral(".bin.gz")))
                return path;
        }
    }
    return std::nullopt;
}

QString firstTemplateOr(const QStringList &templates, const QString &builtin)
{
    if (const auto path = firstExisting(templates))
        return readTextFile(*path);
    return builtin;
}

}  // namespace

QString readTextFile(const QString &path)
{
    std::optional<QByteArray> content;
    try {
        // A template may be a link into the engine's installation (Homebrew links them).
        content = regular_file::read(path, kConfigFileCap, regular_file::Links::follow);
    } catch (const regular_file::Error &error) {
        throw fileFailure(EngineFileFailure::Use::read, path, error);
    }
    if (!content)
        throw GoEngineException(engineFileFailureText({EngineFileFailure::Kind::missing,
                                                       EngineFileFailure::Use::read,
                                                       path,
                                                       {}}));
    return QString::fromUtf8(*content);
}

void writeTextFile(const QString &path, const QString &text)
{
    try {
        regular_file::writePrivate(path, text.toUtf8());
    } catch (const regular_file::Error &error) {
        throw fileFailure(EngineFileFailure::Use::write, path, error);
    }
}

void writeOwnConfig(const QString &path, const QString &text)
{
    const QByteArray content = text.toUtf8();
    const QByteArray fingerprint = fingerprintOf(content);
    // An older version's record moves beside the file, out of the cache users clear.
    if (const auto older = fingerprintIn(olderRecordPath(path)); older && !fingerprintIn(recordPath(path)))
        writeRecord(path, *older);
    std::optional<QByteArray> present;
    try {
        present = regular_file::read(path, kConfigFileCap);
    } catch (const regular_file::Error &error) {
        // A large file is the user's own; a link, a FIFO or a folder in its place is nothing this
        // program wrote: it is neither read nor replaced, and the engine does not start on it.
        if (error.kind() == regular_file::Error::Kind::tooLarge)
            return;
        throw fileFailure(EngineFileFailure::Use::read, path, error);
    }
    // An empty file is what a failed write of an older version left: never the user's tuning.
    const bool blank = !present || present->trimmed().isEmpty();
    const bool current = present && fingerprintOf(*present) == fingerprint;
    if (!blank && !current) {
        // A file that differs from what was written last is the user's: tuning stays. Without a
        // record (written by an older version, which rewrote it at every start) it is ours.
        const std::optional<QByteArray> written = writtenFingerprint(path);
        if (written && fingerprintOf(*present) != *written)
            return;
    }
    if (!current) {
        try {
            regular_file::writePrivate(path, content);
        } catch (const regular_file::Error &error) {
            // The old file and its record stay. A configuration that is there still runs the
            // engine: only its update waits, and the player is told. With none, nothing can run.
            const EngineFileFailure failure = engineFileFailure(EngineFileFailure::Use::write, path, error);
            if (blank || error.kind() != regular_file::Error::Kind::io)
                throw GoEngineException(engineFileFailureText(failure));
            const QString note = configNotUpdatedText(failure);
            qWarning().noquote() << note + QStringLiteral("：") + QString::fromUtf8(error.what());
            EngineFileNotes::instance().add(note);
            return;
        }
    }
    if (fingerprintIn(recordPath(path)) != fingerprint)
        writeRecord(path, fingerprint);
}

void makeFolder(const QString &path)
{
    // The engine's folders hold its logs and transcripts: private to the user.
    if (!toolkit::makePrivateFolder(path))
        throw GoEngineException(engineFileFailureText(folderFailure(path)));
}

QString LocalKataGoEngine::homeDataDirOf(const QString &file)
{
    return QFileInfo(file).absolutePath() + QStringLiteral("/katago_home");
}

QString LocalKataGoEngine::homeDataDirLine(const QString &file)
{
    const QString folder = homeDataDirOf(file);
    makeFolder(folder);
    return QStringLiteral("homeDataDir = ") + folder;
}

void LocalKataGoEngine::ensureConfig() const
{
    // A configuration that exists is never rewritten; only a regular file counts as one.
    const QFileInfo present(configPath_);
    if (present.isSymLink() || (present.exists() && !present.isFile()))
        throw GoEngineException(engineFileFailureText({present.isSymLink() ? EngineFileFailure::Kind::link
                                                                           : EngineFileFailure::Kind::notRegular,
                                                       EngineFileFailure::Use::read,
                                                       configPath_,
                                                       {}}));
    if (present.exists())
        return;
    const QString folder = QFileInfo(configPath_).absolutePath();
    makeFolder(folder);
    const QString source = firstTemplateOr(places_.playTemplates(), builtinPlayConfig());
    writeTextFile(configPath_, playConfigText(source, folder, homeDataDirLine(configPath_)));
}

void LocalKataGoEngine::writeAnalysisConfig() const
{
    const QString folder = QFileInfo(analysisConfigPath_).absolutePath();
    makeFolder(folder);
    const QString source = firstTemplateOr(places_.analysisTemplates(), builtinAnalysisConfig());
    writeOwnConfig(analysisConfigPath_, analysisConfigText(source, folder, homeDataDirLine(analysisConfigPath_)));
}

QCoro::Task<std::unique_ptr<LocalKataGoEngine>> LocalKataGoEngine::createDefault(EnginePlaces places)
{
    const auto program = firstExisting(places.enginePrograms());
    if (!program) {
        // Where it was looked for: the banner names the bundled runtime's folder, its tooltip every
        // whole path, the bundled one first.
        const QStringList looked =
            QStringList{places.runtimeFolder() + QStringLiteral("/katago")} + places.enginePrograms();
        throw GoEngineException(QStringLiteral("未找到 AI 引擎程序：%1 文件夹里没有 katago，也没有 Homebrew 装的 KataGo\n"
                                               "找过的位置：%2")
                                    .arg(QFileInfo(places.runtimeFolder()).fileName(),
                                         looked.join(QStringLiteral("、"))));
    }
    const QString folder = places.home + QStringLiteral("/.katago");
    const QString humanModel = folder + QStringLiteral("/models/b18c384nbt-humanv0.bin.gz");
    if (!QFileInfo::exists(humanModel))
        throw GoEngineException(QStringLiteral("未找到 human 模型：") + humanModel);
    const auto normalModel = findNormalModel(places);
    if (!normalModel)
        throw GoEngineException(QStringLiteral("未找到 AI 引擎模型文件"));
    co_return std::make_unique<LocalKataGoEngine>(*program, *normalModel, humanModel,
                                                  folder + QStringLiteral("/quorvel_gtp.cfg"),
                                                  folder + QStringLiteral("/quorvel_analysis.cfg"), std::move(places));
}
