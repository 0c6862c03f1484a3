/*
 * Pins down the chat model without building a widget: the Chinese texts made from cards, the mark
 * that tells board positions apart, the cutting of a reply into pieces for speech, and the
 * session's state. Texts are compared in full, so rounding, punctuation and line breaks are part
 * of what is checked. The session tests go further and follow change signals, claims on flags and
 * generation tokens through the resets.
 */
#include "core/go_game.h"
#include "ui/chat/chat_messages.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/chat_speech_pieces.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

std::string s(const QString &text)
{
    // toStdString encodes as UTF-8, so the result compares directly with the Chinese literals.
    return text.toStdString();
}

SuggestItem item(int rank, const char *coord, double pct, const char *facts = "")
{
    SuggestItem i;
    // Ranks count from zero: rank 0 is shown as ①, and from rank 9 on plain digits take over.
    i.rank = rank;
    i.coord = coord;
    i.moverWinratePct = pct;
    i.facts = facts;
    return i;
}

}  // namespace

TEST(ChatCardTexts, CircledRanksAndSummaries)
{
    EXPECT_EQ(circled(0), "①");
    EXPECT_EQ(circled(8), "⑨");
    EXPECT_EQ(circled(9), "10");
    EXPECT_EQ(circled(15), "16");

    // Percentages round to whole numbers with halves going up: 55.4 gives 55 and 52.5 gives 53.
    const QList<SuggestItem> items{item(0, "D4", 55.4), item(1, "Q16", 52.5)};
    EXPECT_EQ(s(suggestSnapshot(true, items)),
              "最近一次 AI 支招（轮到黑棋）：① D4，下后黑棋胜率约55%；② Q16，下后黑棋胜率约53%。");
    // The label follows the item's own rank, not its place in the list, so the third item prints
    // as 10. The item without facts must leave no blank line between 甲 and 乙.
    const QList<SuggestItem> withFacts{item(0, "C3", 40, "甲"), item(1, "D4", 39), item(9, "E5", 38, "乙")};
    EXPECT_EQ(s(joinFacts(withFacts)), "甲\n乙");
    EXPECT_EQ(s(suggestSnapshot(false, withFacts)),
              "最近一次 AI 支招（轮到白棋）：① C3，下后白棋胜率约40%；② D4，下后白棋胜率约39%；10 E5，下后白棋胜率约38%。\n甲\n乙");

    EXPECT_EQ(s(evalSnapshot(0.623, 3.46, std::nullopt)), "最近一次形势判断：黑棋胜率约62%，黑棋 领先约 3.5 目。");
    // The side is chosen from the sign before rounding: -0.04 still names White although the
    // number shows as 0.0.
    EXPECT_EQ(s(evalSnapshot(0.3, -0.04, QString("事实"))),
              "最近一次形势判断：黑棋胜率约30%，白棋 领先约 0.0 目。\n事实");
}

TEST(ChatCardTexts, CardsAsHistoryTurns)
{
    SuggestMessage suggest;
    suggest.blackToMove = true;
    suggest.items = {item(0, "D4", 55), item(1, "Q16", 53)};
    EXPECT_EQ(s(suggest.toTurnText()), "（我给出了 AI 支招：①D4 黑胜率55%，②Q16 黑胜率53%）");

    EvalMessage eval;
    eval.blackWinrate = 0.62;
    eval.scoreLead = 3.5;
    EXPECT_EQ(s(eval.toTurnText()), "（我做了形势判断：黑胜率62%，黑领先3.5目）");
    // 12.25 is an exact tie in binary and must come out as 12.3; rounding half to even would give
    // 12.2.
    eval.scoreLead = -12.25;
    eval.blackWinrate = 0.1;
    EXPECT_EQ(s(eval.toTurnText()), "（我做了形势判断：黑胜率10%，白领先12.3目）");
    // A lead of exactly zero is worded as Black's.
    eval.scoreLead = 0;
    EXPECT_EQ(s(eval.toTurnText()), "（我做了形势判断：黑胜率10%，黑领先0.0目）");
}

TEST(ChatCardTexts, CopiesNeverClearAPresentText)
{
    EvalMessage eval;
    eval.id = 3;
    const auto reading = eval.copyWith(QString("形势"));
    // An absent text means "keep what is there", so marking the failure does not lose the reading.
    // Each copy is a new card, and the source stays as it was.
    const auto failed = reading->copyWith(std::nullopt, true);
    EXPECT_EQ(failed->id, 3);
    EXPECT_EQ(failed->reading, QString("形势"));
    EXPECT_TRUE(failed->readingFailed);
    EXPECT_FALSE(eval.reading.has_value());

    SuggestMessage suggest;
    const auto partial = suggest.copyWith(QString("一半"));
    // A failure after some pieces copies the card as first built, so the partial text goes.
    const auto afterFailure = suggest.copyWith(std::nullopt, true);
    EXPECT_EQ(partial->intro, QString("一半"));
    EXPECT_FALSE(afterFailure->intro.has_value());
    EXPECT_TRUE(afterFailure->introFailed);
}

TEST(ChatCardTexts, WinrateBarAndNotes)
{
    struct Case {
        double rate;
        int black;
        int white;
    };
    // The two shares add up to 1000 and neither drops below 1, so a rate of 1.0 gives 999 to 1.
    // Rates outside 0 to 1 end at the same limits.
    const Case cases[] = {{0.5, 500, 500}, {1.0, 999, 1},  {0.0, 1, 999},
                          {1.7, 999, 1},   {-0.2, 1, 999}, {0.6234, 623, 377}};
    for (const Case &c : cases)
        EXPECT_EQ(winrateFlex(c.rate), std::make_pair(c.black, c.white)) << c.rate;

    EXPECT_EQ(s(leadLine(-2.25)), "白棋 领先约 2.3 目");
    EXPECT_EQ(s(percentText(0.625)), "63%");
    // A note appears for 1 and 79 playouts but not for 0 or 80. The flag picks the ending:
    // suggested points when true, winrate and score when false.
    EXPECT_FALSE(shallowNote(0, true));
    EXPECT_FALSE(shallowNote(80, false));
    EXPECT_EQ(s(shallowNote(79, true).value()),
              "这台电脑的图形性能有限，这次只推演了 79 次（性能较好的电脑通常在 200 次以上），推荐点可能不够准，建议只作参考");
    EXPECT_EQ(s(shallowNote(1, false).value()),
              "这台电脑的图形性能有限，这次只推演了 1 次（性能较好的电脑通常在 200 次以上），胜率和目数可能不准，建议只作参考");
}

TEST(ChatPositionMark, SameLengthDifferentLineIsAnotherPosition)
{
    GoGame game(9, 7.5);
    ASSERT_TRUE(game.playMove(2, 2).ok);
    const PositionMark first = positionMark(game);
    ASSERT_TRUE(game.undo());
    ASSERT_TRUE(game.playMove(6, 6).ok);
    const PositionMark other = positionMark(game);
    EXPECT_EQ(other.moveCount, first.moveCount);
    EXPECT_NE(other, first);
    ASSERT_TRUE(game.undo());
    ASSERT_TRUE(game.playMove(2, 2).ok);
    EXPECT_EQ(positionMark(game), first);  // the very same position again
    // A pass puts no stone down, yet it must still change the mark.
    game.pass();
    EXPECT_NE(positionMark(game), first);
}

TEST(ChatSpeechPieces, FirstSentenceEarlyLaterOnesInLongPieces)
{
    struct Case {
        const char *text;
        qsizetype from;
        QStringList pieces;
        // An index into the whole text, not a length counted from the starting offset; the next
        // call passes it back as its start.
        qsizetype spokenUpTo;
    };
    // 79 characters and the full stop make exactly 80, the least a later piece needs.
    const QString longTail = QString(79, QChar(u'长')) + "。";
    const Case cases[] = {
        {"好。", 0, {}, 0},                                // too short: waits
        {"好的。我们看看。", 0, {"好的。我们看看。"}, 8},  // two short sentences make the first piece
        {"这步棋下得很好。后面", 0, {"这步棋下得很好。"}, 8},
        {"这步棋下得很好！第二句。第三句。", 0, {"这步棋下得很好！"}, 8},  // returns after the first piece
        {"这步棋下得很好！第二句。第三句。", 8, {}, 8},                    // later sentences wait for 80
        {"一句，没有句号的话", 0, {}, 0},                                  // commas never cut
        {"  \n\n", 0, {}, 0},
    };
    for (const Case &c : cases) {
        const SpeechCut cut = cutSpeechPieces(QString::fromUtf8(c.text), c.from);
        EXPECT_EQ(cut.pieces, c.pieces) << c.text;
        EXPECT_EQ(cut.spokenUpTo, c.spokenUpTo) << c.text;
    }
    const QString text = "第一句话说完了。" + longTail + "短句。";
    // The opening sentence is 8 characters long, so the cut starts right at the long tail.
    const SpeechCut later = cutSpeechPieces(text, 8);
    ASSERT_EQ(later.pieces.size(), 1);
    EXPECT_EQ(later.pieces[0], longTail);
    EXPECT_EQ(later.spokenUpTo, 8 + longTail.size());  // "短句。" waits for more
}

TEST(ChatSessionModel, ResetsAndFlagOwnership)
{
    ChatSession session;
    QSignalSpy changed(&session, &toolkit::ChangeNotifier::changed);
    // Several fields change inside one mutate call, and listeners hear of it once.
    session.mutate([&] {
        session.messages.append(std::make_shared<TextMessage>(ChatRole::user, "问"));
        session.messages.append(std::make_shared<ToolLoadingMessage>("正在…"));
        session.sending = true;
        session.toolBusy = true;
        session.nextToolId = 4;
        session.lastEvalSnapshot = "摘要";
        session.lastEvalMoveAt = PositionMark{3, 9};
        session.hint = "正在分析局面…";
    });
    EXPECT_EQ(changed.count(), 1);
    session.input = "草稿";

    const auto first = session.claimSending();
    // A newer claim takes the flag from the older one, so a request that finishes late can tell
    // that the flag is no longer its own.
    const auto second = session.claimSending();
    EXPECT_FALSE(session.ownsSending(first));
    EXPECT_TRUE(session.ownsSending(second));
    const auto speech = session.claimSpeaking();
    EXPECT_TRUE(session.ownsSpeaking(speech));
    EXPECT_TRUE(session.ownsSending(second));  // the two flags have owners of their own

    // Taken before the reset, as work in progress would hold it; the reset must make it stale.
    const toolkit::Generation::Token before = session.generation.take();
    session.resetForNewGame();
    EXPECT_TRUE(before.stale());
    EXPECT_TRUE(session.messages.isEmpty());
    EXPECT_FALSE(session.sending || session.toolBusy || session.aiSpeaking);
    EXPECT_EQ(session.nextToolId, 0);
    EXPECT_FALSE(session.lastEvalSnapshot || session.lastEvalMoveAt);
    // A new game keeps the unsent draft and the hint, while a user switch below also empties the
    // draft and announces it.
    EXPECT_EQ(session.input, "草稿");
    EXPECT_EQ(session.hint, QString("正在分析局面…"));

    QSignalSpy inputReplaced(&session, &ChatSession::inputReplaced);
    const toolkit::Generation::Token afterNewGame = session.generation.take();
    session.resetForUserSwitch();
    EXPECT_TRUE(afterNewGame.stale());
    EXPECT_TRUE(session.input.isEmpty());
    EXPECT_EQ(inputReplaced.count(), 1);
}

TEST(ChatSessionModel, ReplacesByIdentityAndDropsProgressBubbles)
{
    ChatSession session;
    auto a = std::make_shared<TextMessage>(ChatRole::assistant, "甲");
    auto same = std::make_shared<TextMessage>(ChatRole::assistant, "甲");  // equal text, another item
    session.messages = {a, std::make_shared<ToolLoadingMessage>("…"), same};
    // A search by text would have hit the first message, which reads the same.
    EXPECT_TRUE(session.replace(same.get(), std::make_shared<TextMessage>(ChatRole::assistant, "乙")));
    EXPECT_EQ(static_cast<const TextMessage &>(*session.messages[0]).text, "甲");
    EXPECT_EQ(static_cast<const TextMessage &>(*session.messages[2]).text, "乙");
    // The item left the list with the first replacement, so a second one finds nothing. The local
    // shared pointer keeps the object alive, which keeps its address valid for the comparison.
    EXPECT_FALSE(session.replace(same.get(), a));
    session.removeLoading();
    EXPECT_EQ(session.messages.size(), 2);
}
