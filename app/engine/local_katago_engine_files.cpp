// The engine's files: the installed engine's discovery and the two configuration files.
#include "engine/local_katago_engine.h"

#include "engine/engine_config.h"
#include "toolkit/user_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString fileError(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1, path = '%2' (%3)").arg(what, path, reason);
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw GoEngineException(fileError(QStringLiteral("Cannot open file"), path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

void writeTextFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw GoEngineException(fileError(QStringLiteral("Cannot write file"), path, file.errorString()));
}

void writeOwnConfig(const QString &path, const QString &text)
{
    const QString record =
        LocalKataGoEngine::homeDataDirOf(path) + QStringLiteral("/.written-") + QFileInfo(path).fileName();
    const auto fingerprint = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    QFile present(path);
    QFile written(record);
    // A file that differs from what was written last is the user's: tuning stays. Without a
    // record (written by an older version, which rewrote it at every start) it is ours.
    if (present.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly)
        && fingerprint(present.readAll()) != written.readAll().trimmed())
        return;
    writeTextFile(path, text);
    makeFolder(QFileInfo(record).absolutePath());
    writeTextFile(record, QString::fromLatin1(fingerprint(text.toUtf8())) + QLatin1Char('\n'));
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
    if (QFileInfo::exists(configPath_))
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
