// The engine's files: the installed engine's discovery and the two configuration files.
#include "engine/local_katago_engine.h"

#include "engine/engine_config.h"
#include "toolkit/regular_file.h"
#include "toolkit/user_folders.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// A configuration is a few kilobytes; a larger file is none the program wrote.
constexpr qint64 kConfigFileCap = 1024 * 1024;
constexpr qint64 kRecordCap = 1024;

QString fileError(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1, path = '%2' (%3)").arg(what, path, reason);
}

GoEngineException fileFailure(const QString &what, const QString &path, const regular_file::Error &error)
{
    using Kind = regular_file::Error::Kind;
    QString reason = error.reason();
    if (error.kind() == Kind::link)
        reason = QStringLiteral("是符号链接，不跟随");
    else if (error.kind() == Kind::notRegular)
        reason = QStringLiteral("不是普通文件");
    else if (error.kind() == Kind::tooLarge)
        reason = QStringLiteral("文件过大");
    return GoEngineException(fileError(what, path, reason));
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
        throw fileFailure(QStringLiteral("Cannot open file"), path, error);
    }
    if (!content)
        throw GoEngineException(fileError(QStringLiteral("Cannot open file"), path, QStringLiteral("文件不存在")));
    return QString::fromUtf8(*content);
}

void writeTextFile(const QString &path, const QString &text)
{
    try {
        regular_file::writePrivate(path, text.toUtf8());
    } catch (const regular_file::Error &error) {
        throw fileFailure(QStringLiteral("Cannot write file"), path, error);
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
        throw fileFailure(QStringLiteral("Cannot open file"), path, error);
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
    if (!current)
        writeTextFile(path, text);  // a failure keeps the old file and the old record
    if (fingerprintIn(recordPath(path)) != fingerprint)
        writeRecord(path, fingerprint);
}

void makeFolder(const QString &path)
{
    // The engine's folders hold its logs and transcripts: private to the user.
    if (!toolkit::makePrivateFolder(path))
        throw GoEngineException(fileError(QStringLiteral("Creation failed"), path,
                                          QStringLiteral("cannot create folder")));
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
        throw GoEngineException(fileError(QStringLiteral("Cannot open file"), configPath_,
                                          QStringLiteral("不是普通文件")));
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
    if (!program)
        throw GoEngineException(QStringLiteral("未找到 AI 引擎程序"));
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
