/*
 * Hands reading, writing and deleting of small private files to regular_file, and clears away the
 * temporaries that interrupted writes leave. The cleanup lists a folder once, judges each name by
 * its pattern and its neighbours, and unlinks what passes. A write still in progress has a
 * temporary that looks just like an abandoned one, so the cleanup must not overlap with writing.
 */
#include "services/config/private_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace private_file {

namespace {

// The "name.XXXXXX" temporaries of the folder's files; the suffix as QSaveFile and mkstemp make it.
const QRegularExpression &temporaryName()
{
    // The first group is lazy so that ".tmp" lands in the second: "token.tmp.Ab12Cd" gives "token"
    // and ".tmp", while "token.Ab12Cd" gives "token" and an empty second group.
    static const QRegularExpression pattern(QStringLiteral("^(.+?)(\\.tmp)?\\.[A-Za-z0-9]{6}$"));
    return pattern;
}

}  // namespace

void write(const QString &path, const QByteArray &content, Durability durability)
{
    regular_file::writePrivate(path, content, durability);
}

std::optional<QByteArray> read(const QString &path, qint64 maxBytes)
{
    return regular_file::read(path, maxBytes);
}

std::optional<QString> readTrimmed(const QString &path, qint64 maxBytes)
{
    const std::optional<QByteArray> content = read(path, maxBytes);
    if (!content)
        return std::nullopt;
    // A file of white space counts as absent, so DeviceService::init() makes a new id instead of
    // using an empty one.
    const QString text = QString::fromUtf8(*content).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void remove(const QString &path)
{
    regular_file::remove(path);
}

bool isLeftoverTemporary(const QString &name, const QStringList &siblings)
{
    const QRegularExpressionMatch match = temporaryName().match(name);
    if (!match.hasMatch())
        return false;
    if (!match.captured(2).isEmpty())
        return true;  // ours: "name.tmp.XXXXXX"
    // A QSaveFile temporary has no mark of its own: only beside a file of its name, or of a name
    // the folder always uses.
    static const QRegularExpression
        known(QStringLiteral("^(token|auth_uid|device_id|fresh_install|pending_games\\.jsonl|resume_game(_\\d+)?\\.json|config\\.json|"
                             "stone_labels|tts_voice|tts_auto|tts_source|last_seen_version|notice_banner_shows)$"));
    // An ordinary name such as "notes.backup" fits the pattern too, as its ending has six letters;
    // it is spared unless a file called "notes" lies beside it.
    const QString base = match.captured(1);
    return siblings.contains(base) || known.match(base).hasMatch();
}

void removeLeftoverTemporaries(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!isLeftoverTemporary(name, names))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // lstat looks at the entry itself, so a link with a matching name stays.
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(QFile::encodeName(path).constData());
    }
}

}  // namespace private_file
