#pragma once
// What the header bar shows at a window width, the mode picker's labels and enable rule, the
// "更多" menu's entries and the account button's texts. Pure functions.

#include <QString>

#include <optional>
#include <vector>

namespace header {

// Which items the header holds at a window width (logical pixels).
struct Steps {
    bool compact = false;    // below 700
    bool medium = false;     // below 900 (compact is also medium)
    bool fullTitle = false;  // "栖岚围棋 · Quorvel" over "AI 围棋私教"; else the short title
    bool focusToggle = false;
    bool sound = false;
    bool history = false;  // history, open, save, feedback and the about menu
    bool more = false;     // the "更多" button
};
Steps stepsFor(int width);

enum class Mode { vsAI, freePlay, study };

// The mode picker's full label ("AI 对弈", "自由模式", "做题模式"): the value choices compare with.
QString modeLabel(Mode mode);
// The compact form's text: "对弈", "自由", "做题".
QString modeShortLabel(Mode mode);
Mode currentMode(bool studyMode, bool vsAI);
// The picker's entries in menu order.
std::vector<Mode> modeEntries();

struct PickerState {
    bool reviewing = false;
    bool analysing = false;
};
bool modePickerEnabled(const PickerState &state);

enum class MoreEntry { focusToggle, sound, history, openGame, saveGame, feedback, about, checkUpdate };
std::vector<MoreEntry> moreEntries(int width);
// The entry's text; the focus toggle's depends on whether focus mode is on.
QString moreEntryText(MoreEntry entry, bool focusMode);

// The focus toggle's tooltip.
QString focusToggleTip(bool focusMode);

// The account button's tooltip ("账号" without a nickname) and the menu's name line ("棋友").
QString accountTooltip(const std::optional<QString> &nickname);
QString accountMenuName(const std::optional<QString> &nickname);
// "修改密码" once the account is known to have a password, else "设置密码".
QString passwordEntryText(bool hasPassword);

}  // namespace header
