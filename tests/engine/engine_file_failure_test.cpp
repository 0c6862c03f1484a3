// The words for a failure of the engine's own files: the banner's line names the file (never a
// path, which would be cut or shortened) and says what to do; the whole path is on the next line.
#include "engine/engine_file_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

using Kind = EngineFileFailure::Kind;
using Use = EngineFileFailure::Use;

// Sorts error numbers by the remedy they call for, not by their origin, since the kind selects the
// advice in the message.
TEST(EngineFileFailure, TheSystemsErrorsByWhatThePlayerCanDo)
{
    // A used-up quota and a file over the size limit count as a full disk, and a read-only file
    // system counts as missing rights. EIO stands for a number without advice of its own and ends
    // up as other.
    const std::pair<int, Kind> cases[] = {
        {ENOSPC, Kind::noSpace}, {EDQUOT, Kind::noSpace}, {EFBIG, Kind::noSpace},  {EACCES, Kind::noRights},
        {EROFS, Kind::noRights}, {EPERM, Kind::noRights}, {ENOENT, Kind::missing}, {EIO, Kind::other},
    };
    for (const auto &[code, kind] : cases)
        EXPECT_EQ(engineFileFailureKind(code), kind) << code;
    // A regular_file failure carries its number.
    const regular_file::Error full(regular_file::Error::Kind::io, "写入失败", "No space left on device", ENOSPC);
    // The io kind says little by itself, so ENOSPC decides and the result is noSpace.
    EXPECT_EQ(engineFileFailure(Use::write, "/s/quorvel_gtp.cfg", full).kind, Kind::noSpace);
    // No error number here: the kind of the exception carries over directly.
    const regular_file::Error fifo(regular_file::Error::Kind::notRegular, "不是普通文件");
    EXPECT_EQ(engineFileFailure(Use::read, "/s/quorvel_gtp.cfg", fifo).kind, Kind::notRegular);
}

TEST(EngineFileFailure, TheBannersLineNamesTheFileAndWhatToDo)
{
    // Long and with blanks in it, so a folder that slipped into the banner would break the exact
    // comparison.
    const QString folder = "/home/someone/a rather long/path that goes on/.local/share/Quorvel";
    struct Case {
        Kind kind;
        // Selects the verb and the noun: the same full disk reads as writing a file or as creating
        // a folder.
        Use use;
        const char *name;
        QString banner;
    };
    const Case cases[] = {
        {Kind::notRegular, Use::read, "quorvel_gtp.cfg",
         "AI 引擎的文件 quorvel_gtp.cfg 不是普通文件（可能是文件夹或管道），请删除或移走它后重试"},
        {Kind::link, Use::write, "quorvel_analysis.cfg",
         "AI 引擎的文件 quorvel_analysis.cfg 是符号链接，程序不经链接读写，请删除这个链接后重试"},
        {Kind::noSpace, Use::write, "quorvel_gtp.cfg",
         "磁盘已满，无法写入 AI 引擎的文件 quorvel_gtp.cfg，请腾出磁盘空间后重试"},
        {Kind::noSpace, Use::makeFolder, "katago_home",
         "磁盘已满，无法创建 AI 引擎的文件夹 katago_home，请腾出磁盘空间后重试"},
        {Kind::noRights, Use::write, "quorvel_gtp.cfg",
         "没有权限写入 AI 引擎的文件 quorvel_gtp.cfg（文件夹只读或属于别的用户），请检查权限后重试"},
        {Kind::noRights, Use::makeFolder, "katago_logs",
         "没有权限创建 AI 引擎的文件夹 katago_logs，请检查它所在文件夹的权限后重试"},
        {Kind::folderBlocked, Use::makeFolder, "katago_home",
         "AI 引擎的文件夹 katago_home 的位置上有一个同名的文件，请删除或移走它后重试"},
        {Kind::missing, Use::read, "gtp_human5k_example.cfg",
         "找不到 AI 引擎的文件 gtp_human5k_example.cfg，请重新安装栖岚围棋"},
        {Kind::other, Use::write, "quorvel_gtp.cfg", "无法写入 AI 引擎的文件 quorvel_gtp.cfg，请检查磁盘后重试"},
    };
    for (const Case &c : cases) {
        const QString path = folder + "/" + c.name;
        const QString text = engineFileFailureText({c.kind, c.use, path, "Input/output error"});
        // The text splits at its first line break: the banner before it, the place and the
        // system's own words in brackets after it.
        EXPECT_EQ(text.section('\n', 0, 0), c.banner);
        // Keeps the banner short enough for its line, counted in UTF-16 units.
        EXPECT_LE(c.banner.size(), 80);
        EXPECT_EQ(text.section('\n', 1), "位置：" + path + "（Input/output error）");
    }
    // Without words from the system the brackets disappear as well.
    EXPECT_EQ(engineFileFailureText({Kind::link, Use::read, "/s/quorvel_gtp.cfg", {}}).section('\n', 1),
              "位置：/s/quorvel_gtp.cfg");
}

TEST(EngineFileFailure, AConfigurationLeftAsItWasSaysWhyAndWhatThen)
{
    // The bracketed cause comes from the kind, so the system's "File too large" reads as a full
    // disk. The whole message is compared, which shows that neither the folder nor the system's
    // words appear in it.
    EXPECT_EQ(configNotUpdatedText({Kind::noSpace, Use::write, "/s/quorvel_gtp.cfg", "File too large"}),
              "AI 引擎的设置文件 quorvel_gtp.cfg 没能更新到新版（磁盘已满），这次沿用原来的设置；"
              "腾出磁盘空间后重启程序即可更新");
    // Another kind changes both the cause and the condition under which a restart brings the
    // update.
    EXPECT_EQ(configNotUpdatedText({Kind::noRights, Use::write, "/s/quorvel_analysis.cfg", "Read-only file system"}),
              "AI 引擎的设置文件 quorvel_analysis.cfg 没能更新到新版（文件夹只读），这次沿用原来的设置；"
              "文件夹能写入后重启程序即可更新");
}
