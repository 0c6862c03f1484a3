/*
 * Derives button labels, enabled flags and status lines from state passed in by the caller,
 * keeping none of its own. commandLook answers for one command in one place, and hands new game
 * and review to helpers because their wording and conditions both differ between card and rail.
 * The status functions test reviewing before over, so a finished game under review reads as a
 * review.
 */
#include "ui/game/game_commands.h"

#include "core/number_text.h"

namespace {

// Also while the AI thinks: the player can always leave a game whose engine fell silent.
CommandLook newGameLook(bool card, const CommandState &s)
{
    // The card needs ops(), so analysis and study mode disable it there; the rail is barred by
    // reviewing alone.
    if (card)
        return {s.over ? QStringLiteral("再来一局") : QStringLiteral("重新开始"), s.ops()};
    return {s.over ? QStringLiteral("再来") : QStringLiteral("重开"), !s.reviewing};
}

CommandLook reviewLook(bool card, const CommandState &s)
{
    // Only the card shows progress: 0.5 gives 50%. It also refuses study mode through ops(), which
    // the rail's condition leaves out.
    if (card)
        return {s.analysing ? QStringLiteral("复盘分析中 ")
                                  + QString::fromStdString(fixedText(s.analyseProgress * 100, 0)) + u'%'
                            : QStringLiteral("复盘分析"),
                !s.analysing && s.ops() && s.moves > 0};
    return {s.analysing ? QStringLiteral("分析中") : QStringLiteral("复盘"),
            !s.analysing && !s.reviewing && s.moves > 0};
}

}  // namespace

CommandLook commandLook(Command command, CommandPlace place, const CommandState &s)
{
    const bool card = place == CommandPlace::card;
    switch (command) {
    case Command::newGame:
        return newGameLook(card, s);
    case Command::undo:
        // Here the card is the looser one: with canUndo set, it still allows undo in study mode or
        // during analysis, while the rail does not.
        return {QStringLiteral("悔棋"), s.canUndo && (card ? !s.reviewing : s.ops())};
    case Command::pass:
        return {QStringLiteral("停一手"), !s.over && !s.thinking && s.ops()};
    case Command::judge:
        // Whole-game analysis keeps the ordinary label even if positionBusy is set; ops() disables
        // the button then anyway.
        return {s.positionBusy && !s.analysing ? QStringLiteral("判定中") : QStringLiteral("判胜负"),
                !s.over && !s.thinking && !s.positionBusy && s.ops() && s.moves > 0};
    case Command::resign:
        return {QStringLiteral("认输"), !s.over && !s.thinking && s.ops() && s.moves > 0};
    case Command::review:
        return reviewLook(card, s);
    case Command::settings:
        return {QStringLiteral("设置"), true};
    }
    // Reached only by a value outside the enum: empty text, disabled.
    return {};
}

QString turnText(bool blackToPlay, int moves)
{
    // Names the move about to be played: after 23 moves it says 24.
    return (blackToPlay ? QStringLiteral("轮到黑棋") : QStringLiteral("轮到白棋"))
           + QStringLiteral(" · 第 %1 手").arg(moves + 1);
}

QString statusTitle(const StatusTitleInput &in)
{
    if (in.reviewing)
        return in.reviewResultText ? *in.reviewResultText
                                   : QStringLiteral("对局复盘 · 共 %1 手").arg(in.reviewMoveCount);
    if (in.over)
        return QStringLiteral("对局结束");
    return turnText(in.blackToPlay, in.moves);
}

QString leadText(double blackLead)
{
    // An even position counts as Black's lead of 0; a negative lead is negated, so -3.2 reads as
    // White ahead by 3.2.
    if (blackLead >= 0)
        return QStringLiteral("黑领先约 ") + QString::fromStdString(fixedText(blackLead, 1)) + QStringLiteral(" 目");
    return QStringLiteral("白领先约 ") + QString::fromStdString(fixedText(-blackLead, 1)) + QStringLiteral(" 目");
}

QString railTurnCaption(bool reviewing, bool over, int moves)
{
    if (reviewing)
        return QStringLiteral("复盘");
    if (over)
        return QStringLiteral("终局");
    return QStringLiteral("%1手").arg(moves + 1);
}

QString focusPillText(const StatusTitleInput &in, bool aiThinking)
{
    if (in.reviewing)
        return in.reviewResultText ? *in.reviewResultText : QStringLiteral("对局复盘");
    if (in.over)
        return QStringLiteral("对局结束");
    // Replaces only the turn text, since review and game end have already returned.
    if (aiThinking)
        return QStringLiteral("AI 思考中…");
    return turnText(in.blackToPlay, in.moves);
}
