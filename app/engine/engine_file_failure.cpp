/*
 * Turns a failed operation on one of the engine's files into a record of facts, then words that
 * record for the player. engineFileFailure takes the kind from the file error, sending plain I/O
 * errors through the errno table; engineFileFailureText and configNotUpdatedText work from the
 * finished record and touch no file. The notes object at the end is separate: a single shared
 * sender that passes ready-made text to whoever is connected.
 */
#include "engine/engine_file_failure.h"

#include <QFileInfo>

#include <cerrno>

// An errno without a case of its own, such as EIO, becomes `other`, where the system's words carry
// the detail.
EngineFileFailure::Kind engineFileFailureKind(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the size a file may have: to the user, no room for it
        return EngineFileFailure::Kind::noSpace;
    case EACCES:
    case EPERM:
    case EROFS:
        return EngineFileFailure::Kind::noRights;
    case ENOENT:
        return EngineFileFailure::Kind::missing;
    default:
        return EngineFileFailure::Kind::other;
    }
}

// An io error says too little by itself, so its errno decides: EROFS ends as noRights. No branch
// here yields folderBlocked; code that finds a file in a folder's place has to set that kind
// itself.
EngineFileFailure engineFileFailure(EngineFileFailure::Use use, const QString &path, const regular_file::Error &error)
{
    using Kind = EngineFileFailure::Kind;
    EngineFileFailure failure{Kind::other, use, path, error.reason()};
    switch (error.kind()) {
    case regular_file::Error::Kind::notRegular:
        failure.kind = Kind::notRegular;
        break;
    case regular_file::Error::Kind::link:
        failure.kind = Kind::link;
        break;
    case regular_file::Error::Kind::tooLarge:
        failure.kind = Kind::tooLarge;
        break;
    case regular_file::Error::Kind::io:
        failure.kind = engineFileFailureKind(error.code());
        break;
    }
    return failure;
}

namespace {

QString nameOf(const QString &path)
{
    // A path ending in a slash has an empty file name; the whole path stands in, so the message
    // still names something.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

}  // namespace

QString engineFileFailureText(const EngineFileFailure &failure)
{
    using Kind = EngineFileFailure::Kind;
    using Use = EngineFileFailure::Use;
    const QString name = nameOf(failure.path);
    const bool folder = failure.use == Use::makeFolder;
    const QString thing = (folder ? QStringLiteral("AI 引擎的文件夹 ") : QStringLiteral("AI 引擎的文件 ")) + name;
    // A verb before it: Chinese meets "AI" with a space.
    const QString after = QStringLiteral(" ") + thing;
    QString line;
    switch (failure.kind) {
    case Kind::notRegular:
        line = thing + QStringLiteral(" 不是普通文件（可能是文件夹或管道），请删除或移走它后重试");
        break;
    case Kind::link:
        line = thing + QStringLiteral(" 是符号链接，程序不经链接读写，请删除这个链接后重试");
        break;
    case Kind::tooLarge:
        line = thing + QStringLiteral(" 大得异常，不是程序写的内容，请删除或移走它后重试");
        break;
    case Kind::missing:
        line = (folder ? QStringLiteral("无法创建") : QStringLiteral("找不到")) + after
               + QStringLiteral("，请重新安装栖岚围棋");
        break;
    // Reading needs no room on the disk, so this case words just the folder and the write.
    case Kind::noSpace:
        line = QStringLiteral("磁盘已满，") + (folder ? QStringLiteral("无法创建") : QStringLiteral("无法写入")) + after
               + QStringLiteral("，请腾出磁盘空间后重试");
        break;
    case Kind::noRights:
        if (folder)
            line = QStringLiteral("没有权限创建") + after + QStringLiteral("，请检查它所在文件夹的权限后重试");
        else
            line = (failure.use == Use::read ? QStringLiteral("没有权限读取") : QStringLiteral("没有权限写入")) + after
                   + QStringLiteral("（文件夹只读或属于别的用户），请检查权限后重试");
        break;
    case Kind::folderBlocked:
        line = thing + QStringLiteral(" 的位置上有一个同名的文件，请删除或移走它后重试");
        break;
    case Kind::other: {
        const QString doing =
            folder ? QStringLiteral("无法创建")
                   : (failure.use == Use::read ? QStringLiteral("无法读取") : QStringLiteral("无法写入"));
        line = doing + after + QStringLiteral("，请检查磁盘后重试");
        break;
    }
    }
    // Path and reason stay off the first line to keep it short; without a reason the brackets go
    // too.
    QString where = QStringLiteral("位置：") + failure.path;
    if (!failure.reason.isEmpty())
        where += QStringLiteral("（") + failure.reason + QStringLiteral("）");
    return line + QLatin1Char('\n') + where;
}

QString configNotUpdatedText(const EngineFileFailure &failure)
{
    using Kind = EngineFileFailure::Kind;
    QString why;
    switch (failure.kind) {
    case Kind::noSpace:
        why = QStringLiteral("磁盘已满");
        break;
    case Kind::noRights:
        why = QStringLiteral("文件夹只读");
        break;
    default:
        // The system's words may be empty, and the brackets of the note must not be.
        why = failure.reason.isEmpty() ? QStringLiteral("无法写入") : failure.reason;
        break;
    }
    const QString then = failure.kind == Kind::noSpace ? QStringLiteral("腾出磁盘空间后重启程序即可更新")
                                                       : QStringLiteral("文件夹能写入后重启程序即可更新");
    // One arg() call with three texts fills the markers in a single pass, so a "%2" inside a file
    // name stays as it is.
    return QStringLiteral("AI 引擎的设置文件 %1 没能更新到新版（%2），这次沿用原来的设置；%3")
        .arg(nameOf(failure.path), why, then);
}

EngineFileNotes &EngineFileNotes::instance()
{
    // Never deleted, so a note sent while static objects are being destroyed at exit still finds a
    // live object.
    static auto *notes = new EngineFileNotes();
    return *notes;
}
