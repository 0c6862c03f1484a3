/*
 * Decides which release notes to show after an update. pendingFor() reads the last seen version
 * from its file, writes the current one there, and hands the old value to decide(). decide() rules
 * out the starts that show nothing, and notesToShow() searches the built-in table for the rest.
 */
#include "services/update/whats_new.h"

#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/device/device_service.h"
#include "services/update/version_compare.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Release {
    const char *version;
    QStringList notes;
};

// Newest first; shown in the order given.
const std::vector<Release> &releases()
{
    static const std::vector<Release> table = {
        {"1.2.2",
         {QStringLiteral("AI 现在边下边算：每一手落下就在后台分析，问它「刚才那手怎么样」或「如果走这里呢」都能立刻答，复盘不用再等"),
          QStringLiteral("AI 讲解会说清得失：哪块棋亏了几目、丢在哪个角、哪块棋不安全，不再泛泛而谈"),
          QStringLiteral("棋盘可以显示手数或坐标了：在「对局设置」里切换"),
          QStringLiteral("导入其他平台的棋谱（野狐等）不再报错，复盘正常")}},
        {"1.2.0",
         {QStringLiteral("新增「摆棋」：把书上的死活题、残局摆到盘上，再自己解或者交给 AI 陪你下"),
          QStringLiteral("棋谱可以分享了：生成链接发给别人，对方不装 app 也能看"),
          QStringLiteral("顶栏多了个铃铛，版本更新和活动消息会推到这里")}},
        {"1.1.0",
         {QStringLiteral("AI 讲解现在真的「看得见」棋局：每手点评会结合实际的气、死活与形势，不再是泛泛而谈"),
          QStringLiteral("新增「成长报告」：胜率趋势、恶手变化、进步曲线——在右上角账号菜单里打开"),
          QStringLiteral("新增「对局历史」：下过的棋自动存到云端，换设备也能翻回来复盘"),
          QStringLiteral("复盘更稳：长局不再中途退出；分析途中切换对局也不会串台"),
          QStringLiteral("切出去再回来，没下完的棋还在")}},
    };
    return table;
}

constexpr const char *kLastSeenFile = "last_seen_version";

}  // namespace

std::optional<QStringList> WhatsNew::notesToShow(const std::optional<QString> &lastSeen)
{
    const QString current = QString::fromLatin1(kCurrentVersion);
    const Release *kept = nullptr;
    for (const Release &release : releases()) {
        const QString version = QString::fromLatin1(release.version);
        // An entry newer than kCurrentVersion may stand in the table without being shown.
        if (compareVersions(version, current) > 0)
            continue;
        if (lastSeen && compareVersions(version, *lastSeen) <= 0)
            continue;
        // Compares instead of trusting the table order. Only one entry is kept: from 1.1.0 to
        // 1.2.2 the notes of 1.2.2 are shown, and those of 1.2.0 are not.
        if (!kept || compareVersions(version, QString::fromLatin1(kept->version)) > 0)
            kept = &release;
    }
    if (!kept)
        return std::nullopt;
    return kept->notes;
}

std::optional<QStringList> WhatsNew::decide(const std::optional<QString> &lastSeen, bool freshThisRun)
{
    if (lastSeen && *lastSeen == QLatin1String(kCurrentVersion))
        return std::nullopt;
    // No last seen version on an installation that is not fresh goes on to notesToShow() with no
    // lower bound.
    if (!lastSeen && freshThisRun)
        return std::nullopt;
    // After a downgrade, say last seen 1.3.0 with 1.2.2 running, no entry is newer than the last
    // seen one and the answer is none.
    return notesToShow(lastSeen);
}

QCoro::Task<std::optional<QStringList>> WhatsNew::pendingFor()
{
    // Must be read before markSeen() overwrites it, or decide() would find the current version and
    // show nothing.
    const std::optional<QString> lastSeen = co_await readLastSeen();
    co_await markSeen();
    co_return decide(lastSeen, DeviceService::instance().freshThisRun());
}

QCoro::Task<std::optional<QString>> WhatsNew::readLastSeen()
{
    try {
        co_return private_file::readTrimmed(co_await AppPaths::file(QString::fromLatin1(kLastSeenFile)));
    } catch (const std::exception &) {
        // A failed read counts as no last seen version.
        co_return std::nullopt;
    }
}

QCoro::Task<> WhatsNew::markSeen()
{
    try {
        private_file::write(co_await AppPaths::file(QString::fromLatin1(kLastSeenFile)), kCurrentVersion);
    } catch (const std::exception &) {
        // The next start decides again from the old content.
    }
}
