/*
 * Pins the pure text side of the AI teacher: reading one stream line, wording failures, assembling
 * chat messages, choosing the listener's name and filling the prompts. No network or service
 * object takes part, so each test compares a function's result with a literal or with another
 * function of the same set. Many expectations are whole sentences, so a change in wording,
 * rounding or punctuation has to be made here as well.
 */
#include "services/llm/llm_texts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace llm_texts;
using Kind = StreamLine::Kind;

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

// QJsonArray::at() gives an undefined value for an index out of range, and the chain turns that
// into an empty string. A missing message thus shows up as a failed comparison and not as a crash.
// content() works the same way.
QString role(const QJsonArray &messages, int i)
{
    return messages.at(i).toObject().value("role").toString();
}
QString content(const QJsonArray &messages, int i)
{
    return messages.at(i).toObject().value("content").toString();
}

}  // namespace

TEST(LlmStreamLine, FollowsTheLineRules)
{
    // An expected value of {} is a default StreamLine, the result for a line that has nothing to
    // deliver. Malformed JSON and JSON that is not an object belong here too: they are skipped,
    // not reported as errors.
    struct Case {
        const char *line;
        StreamLine expected;
    };
    const Case cases[] = {
        {R"(data: {"delta":"你好"})", {Kind::delta, "你好"}},
        {R"(data:{"delta":" 留白 "})", {Kind::delta, " 留白 "}},  // the piece itself is not trimmed
        {R"(data: {"done":true})", {Kind::done, {}}},
        {R"(data: {"done":true,"delta":"丢掉"})", {Kind::done, {}}},  // done wins over the delta
        {R"(data: {"done":false,"delta":"继续"})", {Kind::delta, "继续"}},
        {R"(data: {"done":"true","delta":"x"})", {Kind::delta, "x"}},  // only the boolean ends
        {R"(data: {"error":"模型繁忙","delta":"x"})", {Kind::error, "模型繁忙"}},
        {R"(data: {"error":500,"delta":"x"})", {Kind::delta, "x"}},  // a non-string error is no error
        {R"(data: {"delta":""})", {}},
        {R"(data: {"delta":42})", {}},
        {"data: [DONE]", {}},
        {R"(data: "text")", {}},
        {"data: {broken", {}},
        {"data:   ", {}},
        {"data:", {}},
        {"event: message", {}},
        {": keep-alive", {}},
        {"", {}},
        {R"( data: {"delta":"x"})", {}},  // the line must begin with data:
    };
    for (const Case &c : cases) {
        const StreamLine got = parseStreamLine(QString::fromUtf8(c.line));
        EXPECT_EQ(got.kind, c.expected.kind) << c.line;
        EXPECT_EQ(s(got.text), s(c.expected.text)) << c.line;
    }
}

TEST(LlmErrorTexts, CutLongBodiesAndNameTheFailure)
{
    // Exactly 200 characters pass uncut and without an ellipsis. The 201st is replaced by one.
    const QString body200(200, QChar(u'错'));
    EXPECT_EQ(statusErrorText(500, body200), "AI 服务返回 500：" + body200);
    EXPECT_EQ(statusErrorText(500, body200 + "X"), "AI 服务返回 500：" + body200 + "…");
    EXPECT_EQ(statusErrorText(502, ""), "AI 服务返回 502：");
    EXPECT_EQ(networkErrorText("Connection refused"), "网络错误：Connection refused");
    EXPECT_EQ(headTimeoutText(), "AI 响应超时，请重试");
    EXPECT_EQ(streamStalledText(), "AI 响应中断，请重试");
}

TEST(LlmChatMessages, SystemPromptAndBlocksComeFirstThenTheLastTwelveTurns)
{
    QList<ChatTurn> history;
    // Odd turns are the user's, even ones the assistant's. Thirteen is one more than the limit, so
    // exactly one turn has to go.
    for (int i = 1; i <= 13; ++i)
        history.append({i % 2 ? ChatTurnRole::user : ChatTurnRole::assistant, QString("第%1轮").arg(i)});

    const QJsonArray full = chatMessages("小明", "棋盘 19 路", QString("简报内容"), history, QString("工具结果"));
    // Four system messages and twelve turns make 16. Turn n therefore sits at index n + 2: turn 2
    // at 4 and turn 13 at 15.
    ASSERT_EQ(full.size(), 4 + 12);
    // Having a brief does two things: it adds a block and it switches the first message to the
    // prompt written for briefs.
    EXPECT_EQ(content(full, 0), chatSystemWithBrief("小明"));
    EXPECT_EQ(content(full, 1), "【当前局面客观数据】\n棋盘 19 路");
    EXPECT_EQ(content(full, 2), "【局面简报（围棋引擎算出的事实，可据此回答具体问题）】\n简报内容");
    EXPECT_EQ(content(full, 3), "【最近的 AI 工具结果（可据此回答追问）】\n工具结果");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(role(full, i), "system");
    EXPECT_EQ(content(full, 4), "第2轮");  // the first turn fell off
    EXPECT_EQ(role(full, 4), "assistant");
    EXPECT_EQ(content(full, 15), "第13轮");
    EXPECT_EQ(role(full, 15), "user");

    struct Case {
        std::optional<QString> brief;
        std::optional<QString> tool;
        int systemMessages;
        bool briefPrompt;
    };
    // The system prompt and the facts block are always there, which gives 2; a brief and a tool
    // result that are not empty add one each. The tool result has no influence on which prompt is
    // chosen.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 2, false},
        {QString(), QString(), 2, false},       // empty counts as absent
        {QString(" "), std::nullopt, 3, true},  // not trimmed: a space is a brief
        {std::nullopt, QString("工具"), 3, false},
    };
    for (const Case &c : cases) {
        const QJsonArray m = chatMessages("棋友", "ctx", c.brief, {{ChatTurnRole::user, "问"}}, c.tool);
        ASSERT_EQ(m.size(), c.systemMessages + 1);
        EXPECT_EQ(content(m, 0), c.briefPrompt ? chatSystemWithBrief("棋友") : chatSystem("棋友"));
        EXPECT_EQ(content(m, c.systemMessages), "问");
        // The tool result is the last block before the turns, whether or not a brief precedes it.
        if (c.tool && !c.tool->isEmpty()) {
            EXPECT_TRUE(content(m, c.systemMessages - 1).startsWith("【最近的 AI 工具结果"));
        }
    }
}

TEST(LlmChatMessages, RequestBodyCarriesMessagesAndTokenLimit)
{
    const QJsonArray messages = oneShotMessages("棋友", "请讲解");
    // Parsing the bytes again checks the body as a receiver would read it, independent of key
    // order.
    const QJsonObject body = QJsonDocument::fromJson(requestBody(messages, oneShotMaxTokens)).object();
    EXPECT_EQ(body.value("maxTokens").toInt(), 300);
    ASSERT_EQ(body.value("messages").toArray().size(), 2);
    EXPECT_EQ(content(body.value("messages").toArray(), 0), oneShotSystem("棋友"));
    EXPECT_EQ(role(body.value("messages").toArray(), 1), "user");
    EXPECT_EQ(content(body.value("messages").toArray(), 1), "请讲解");
}

TEST(LlmSystemPrompts, NameTheListenerAndKeepTheirShape)
{
    // All three prompts share the opening and the sentence with the name, so a change to either
    // has to be made in each of them.
    for (const QString &prompt : {chatSystem("阿岚"), oneShotSystem("阿岚"), chatSystemWithBrief("阿岚")}) {
        EXPECT_TRUE(prompt.startsWith("你是一位耐心、温和的围棋老师")) << s(prompt);
        EXPECT_TRUE(prompt.contains("就叫「阿岚」。")) << s(prompt);
    }
    const QStringList lines = chatSystemWithBrief("阿岚").split('\n');
    // The lines below are addressed by number, so a line added to or removed from the prompt moves
    // these checks. The size is asserted first to keep the indexes in range.
    ASSERT_EQ(lines.size(), 17);
    EXPECT_TRUE(lines[0].endsWith("**围棋引擎算出来的事实**给你："));
    EXPECT_EQ(lines[9], "回答规则：");
    EXPECT_TRUE(lines[16].startsWith("语气鼓励、口语化，控制在 2~5 句话。"));
    EXPECT_TRUE(chatSystem("x").endsWith("控制在 2~5 句话。"));
    EXPECT_TRUE(oneShotSystem("x").endsWith("像当面聊天一样。"));
}

// A nickname is used if, once trimmed, it has one to six characters, all of them name signs, and
// is not the default 棋友. Letters and the middle dot pass; spaces, underscores and exclamation
// marks do not. Otherwise the birthday decides: ages 0 to 14 give 小朋友, while older, future,
// unreadable or absent dates give 棋友.
TEST(LlmListenerName, NicknameWhenCallableElseByAge)
{
    // The date is handed in, so the ages stay fixed: 2016-01-01 is ten years old here whenever the
    // test runs.
    const QDate today(2026, 6, 15);
    struct Case {
        std::optional<QString> nickname;
        std::optional<QString> birthday;
        const char *expected;
    };
    const Case cases[] = {
        {QString("小岚"), std::nullopt, "小岚"},
        {QString("  小岚 "), std::nullopt, "小岚"},               // trimmed first
        {QString("围棋爱好者甲乙"), std::nullopt, "棋友"},        // 7 characters
        {QString("围棋爱好者甲"), std::nullopt, "围棋爱好者甲"},  // 6 characters
        {QString("Go·Fan9"), std::nullopt, "棋友"},               // 7 with the middle dot
        {QString("Go·Fan"), std::nullopt, "Go·Fan"},
        {QString("小 岚"), std::nullopt, "棋友"},  // a space inside
        {QString("小岚!"), std::nullopt, "棋友"},
        {QString("棋友"), QString("2016-01-01"), "小朋友"},
        {QString("棋友_1234"), QString("2016-01-01"), "小朋友"},
        {QString("棋友_1234"), QString("1990-01-01"), "棋友"},
        {QString("棋友_123"), QString("2016-01-01"),
         "小朋友"},                                       // not an assigned name, but the underscore is no name sign
        {std::nullopt, QString("2011-06-15"), "棋友"},    // 15 today
        {std::nullopt, QString("2011-06-16"), "小朋友"},  // 15 tomorrow: still 14
        {std::nullopt, QString("2026-06-15"), "小朋友"},  // born today: 0
        {std::nullopt, QString("2027-01-01"), "棋友"},    // in the future
        {std::nullopt, QString("不是日期"), "棋友"},
        {std::nullopt, QString(""), "棋友"},
        {QString(""), std::nullopt, "棋友"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(listenerName(c.nickname, c.birthday, today)), c.expected)
            << c.nickname.value_or("<none>").toStdString() << " " << c.birthday.value_or("<none>").toStdString();
}

TEST(LlmPrompts, OneShotPromptsCarryTheFiguresAndTheFacts)
{
    // Facts are trimmed before they are judged and before they are appended, so white space alone
    // leaves the prompt unchanged.
    EXPECT_EQ(withFacts("P", std::nullopt), "P");
    EXPECT_EQ(withFacts("P", QString(" \n ")), "P");
    EXPECT_EQ(withFacts("P", QString("\n 事实 \n")), "P\n\n【引擎事实】\n事实");

    // The sign selects the words and the size is rounded: -7.5 reads as a drop of 8%, 41.6 as 42%,
    // and a lead of -3.25 as White ahead by 3.3. Halves go away from zero; rounding to even would
    // give 3.2.
    CommentMoveArgs move{std::nullopt, "D4", std::nullopt, false, 12, -3.25, 41.6, -7.5};
    EXPECT_EQ(s(commentMovePrompt("小岚", move)),
              "第 12 手，白棋 下在 D4。据分析，这手之后 白棋 的胜率比走之前下降了约 8%，当前黑棋胜率约 42%，白棋 领先约 3.3 目。"
              "请以围棋老师的口吻点评这手下得怎么样：好在哪 / 亏在哪，以及大方向上该注意什么。鼓励为主、口语化。");
    // The same arguments are altered step by step. isMine has three states: unset names the colour
    // alone, false names the AI opponent and warns against crediting the listener, true uses the
    // listener's name.
    move.isMine = false;
    move.facts = "F";
    const QString ai = commentMovePrompt("小岚", move);
    EXPECT_TRUE(ai.contains("AI 对手（执白棋） 下在 D4")) << s(ai);
    EXPECT_TRUE(ai.contains("**不要说成是听讲的人下的**")) << s(ai);
    EXPECT_TRUE(ai.endsWith("就明确肯定它。\n\n【引擎事实】\nF")) << s(ai);
    move.isMine = true;
    // A change of exactly zero is worded as a rise.
    move.moverWinrateChange = 0;
    move.blackLead = 0;
    const QString mine = commentMovePrompt("小岚", move);
    EXPECT_TRUE(mine.contains("小岚（执白棋） 下在 D4")) << s(mine);
    EXPECT_TRUE(mine.contains("上升了约 0%")) << s(mine);
    EXPECT_TRUE(mine.contains("黑棋 领先约 0.0 目")) << s(mine);  // a zero lead is Black's

    // Without facts the prompt asks for 2 to 3 sentences, with facts for 3 to 5. The rate 62.5
    // rounds up to 63.
    EXPECT_EQ(s(explainEvalPrompt(std::nullopt, 2.5, 62.5)),
              "据 AI 形势判断：当前黑棋胜率约 63%，黑棋 领先约 2.5 目。请用围棋老师的口吻，2~3 句话解读当前形势、给一句方向性的建议，不要编造具体棋形。");
    // The side is taken from the sign before rounding, so -0.04 still reads as White ahead, by
    // 0.0.
    EXPECT_TRUE(explainEvalPrompt(QString("F"), -0.04, 49.6)
                    .startsWith("据 AI 形势判断：当前黑棋胜率约 50%，白棋 领先约 0.0 目。请用围棋老师的口吻，3~5 句话"));

    // The rate belongs to the side to move: 55.4 is printed as White's 55% and not converted. The
    // lead is still counted from Black's side, so -1.5 means White by 1.5.
    const QString one = explainSuggestionPrompt({"Q16", std::nullopt, false, 2, -1.5, 55.4});
    EXPECT_EQ(s(one),
              "现在轮到 白棋 下。这是 AI 推荐的【第 2 个】点（在棋盘和卡片上标着数字 2），坐标是 Q16，下这手后 白棋 胜率约 55%，白棋 领先约 1.5 "
              "目。请以围棋老师的口吻讲解它为什么是好选择：这手在干什么、之后大致怎么走、赚在哪个区域或哪块棋。【称呼它时务必用\"第2个\"或\"2号点\"这样的序号，"
              "不要只报坐标】，因为对方在棋盘上看到的是数字 2，对不上坐标。");

    // Rates are rounded one by one, 55.2 to 55 and 53.5 to 54, and are worded as Black's because
    // Black is to move.
    const QList<IntroItem> items{{"D4", 55.2, 1}, {"Q16", 53.5, 2}};
    EXPECT_EQ(s(explainSuggestionsIntroPrompt("小岚", "", true, items)),
              "现在轮到 黑棋 下。AI 推荐了这几个点：第1个（标着数字1）是 D4，下后黑棋胜率约55%；第2个（标着数字2）是 Q16，下后黑棋胜率约54%。"
              "棋盘和卡片上这些推荐点标的是序号 ①②③（对应第1、2、3个）。请用围棋老师的口吻，1~2 句话概括大方向、帮小岚理解该往哪走。"
              "【称呼这些点时务必用\"第一个\"\"第二个\"这样的序号，不要只报坐标】，因为对方看到的是棋盘上的数字、对不上坐标。不要编造具体棋形变化或死活。");
    // Facts change more than the appended block: the answer may be longer, the candidates are to
    // be compared, and the closing rule limits the teacher to what the facts contain.
    const QString withF = explainSuggestionsIntroPrompt("小岚", "事实", true, items);
    EXPECT_TRUE(withF.contains("2~4 句话概括大方向、帮小岚理解该往哪走：第一个在干什么（区域、作用），其他候选跟它思路有什么不同。【"))
        << s(withF);
    EXPECT_TRUE(withF.endsWith("只讲引擎事实里有的，不要编造具体棋形变化或死活。\n\n【引擎事实】\n事实")) << s(withF);
}
