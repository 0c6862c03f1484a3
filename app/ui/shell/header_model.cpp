/*
 * Turns the window width and a few flags into what the header shows: visible items, menu entries
 * and texts. Nothing is stored between calls, so the bar can ask again at every resize or menu
 * opening. moreEntries() builds on stepsFor(), which ties the menu's content to the same limits as
 * the bar's buttons.
 */
#include "ui/shell/header_model.h"

namespace header {

Steps stepsFor(int width)
{
    Steps s;
    // Both limits are exclusive: 699 is compact and medium, 700 to 899 is medium only, and 900 is
    // neither.
    s.compact = width < 700;
    s.medium = width < 900;
    s.fullTitle = !s.compact;
    s.focusToggle = !s.compact;
    s.sound = !s.compact;
    s.history = !s.medium;
    // The exact opposite of `history`, so that group is either on the bar or behind the menu
    // button, never lost.
    s.more = s.medium;
    return s;
}

QString modeLabel(Mode mode)
{
    switch (mode) {
    case Mode::vsAI:
        return QStringLiteral("AI 对弈");
    case Mode::freePlay:
        return QStringLiteral("自由模式");
    case Mode::study:
        return QStringLiteral("做题模式");
    }
    return {};
}

QString modeShortLabel(Mode mode)
{
    switch (mode) {
    case Mode::vsAI:
        return QStringLiteral("对弈");
    case Mode::freePlay:
        return QStringLiteral("自由");
    case Mode::study:
        return QStringLiteral("做题");
    }
    return {};
}

Mode currentMode(bool studyMode, bool vsAI)
{
    // Study wins over the opponent setting: with both flags true the result is Mode::study.
    if (studyMode)
        return Mode::study;
    return vsAI ? Mode::vsAI : Mode::freePlay;
}

std::vector<Mode> modeEntries()
{
    return {Mode::vsAI, Mode::freePlay, Mode::study};
}

bool modePickerEnabled(const PickerState &s)
{
    // Open while the AI thinks (switching modes leaves a game whose engine fell silent), while the
    // engine starts (a first start can take minutes, and free play and study need no engine) and
    // while an engine error is shown: without an engine, free play and study are what is left.
    return !s.reviewing && !s.analysing;
}

std::vector<MoreEntry> moreEntries(int width)
{
    std::vector<MoreEntry> entries;
    // These two are listed exactly when stepsFor() takes their buttons off the bar, so both places
    // must change together. At 650 px the menu has eight entries, at 800 px six.
    if (stepsFor(width).compact)
        entries = {MoreEntry::focusToggle, MoreEntry::sound};
    for (MoreEntry e : {MoreEntry::history, MoreEntry::openGame, MoreEntry::saveGame, MoreEntry::feedback,
                        MoreEntry::about, MoreEntry::checkUpdate})
        entries.push_back(e);
    return entries;
}

QString focusToggleTip(bool focusMode)
{
    return focusMode ? QStringLiteral("退出专注模式") : QStringLiteral("专注模式（只看棋盘）");
}

QString moreEntryText(MoreEntry entry, bool focusMode)
{
    switch (entry) {
    case MoreEntry::focusToggle:
        // The menu entry shares the tooltip's wording, so the two cannot drift apart.
        return focusToggleTip(focusMode);
    case MoreEntry::sound:
        return QStringLiteral("声音与朗读");
    case MoreEntry::history:
        return QStringLiteral("对局历史");
    case MoreEntry::openGame:
        return QStringLiteral("打开棋谱");
    case MoreEntry::saveGame:
        return QStringLiteral("保存棋谱");
    case MoreEntry::feedback:
        return QStringLiteral("意见反馈");
    case MoreEntry::about:
        return QStringLiteral("关于栖岚围棋");
    case MoreEntry::checkUpdate:
        return QStringLiteral("检查更新");
    }
    return {};
}

QString accountTooltip(const std::optional<QString> &nickname)
{
    // An empty nickname counts as none, so the tooltip is never blank.
    return nickname && !nickname->isEmpty() ? *nickname : QStringLiteral("账号");
}

QString accountMenuName(const std::optional<QString> &nickname)
{
    return nickname && !nickname->isEmpty() ? *nickname : QStringLiteral("棋友");
}

QString passwordEntryText(bool hasPassword)
{
    return hasPassword ? QStringLiteral("修改密码") : QStringLiteral("设置密码");
}

}  // namespace header
