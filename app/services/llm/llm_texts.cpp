/*
 * Holds the wording and the wire format of the coach's conversations, as functions without state.
 * The listener's name is settled first and put into a system prompt; the prompt builders turn
 * numbers about the game into Chinese sentences, and withFacts() attaches the engine's facts at
 * the end. The message builders wrap these texts in role and content objects, which requestBody()
 * serialises. In the other direction parseStreamLine() classifies each line of the reply. The
 * bracketed labels in the system prompts refer to headings written by the other builders, so they
 * must be changed together.
 */
#include "services/llm/llm_texts.h"

#include "core/number_text.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace llm_texts {
namespace {

QString fixed(double value, int places)
{
    return QString::fromStdString(fixedText(value, places));
}
QString whole(double value)
{
    return fixed(value, 0);
}
QString leadSide(double lead)
{
    // The sign of the lead names the side, and a lead of exactly 0 counts as Black's.
    return lead >= 0 ? QStringLiteral("黑棋") : QStringLiteral("白棋");
}
QString leadAmount(double lead)
{
    // The side is named separately, so the sign is dropped: -3.5 is told as 白棋 with 3.5.
    return fixed(std::abs(lead), 1);
}
QString colourName(bool black)
{
    return black ? QStringLiteral("黑棋") : QStringLiteral("白棋");
}
// Text of blanks alone does not count. presentAndNotEmpty() below is looser and accepts it.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}
bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}
QJsonObject message(const char *role, const QString &content)
{
    return QJsonObject{{QStringLiteral("role"), QString::fromLatin1(role)}, {QStringLiteral("content"), content}};
}

}  // namespace

// Decides whether a nickname is fit to be spoken: not the generic 棋友, not an automatic name such
// as 棋友_1234, at most six characters, and made only of the Chinese characters in the range below,
// ASCII letters, digits and the middle dot. Blanks inside a name fail the last test.
bool isCallable(const QString &name)
{
    static const QRegularExpression autoNickname(QStringLiteral("^棋友_\\d{4}$"));
    static const QRegularExpression nameLike(QStringLiteral("^[\\x{4E00}-\\x{9FA5}A-Za-z0-9\\x{00B7}]+$"));
    if (name.isEmpty() || name == QStringLiteral("棋友") || autoNickname.match(name).hasMatch())
        return false;
    // Counted in code points, because a character outside the basic plane takes two QChars.
    if (name.toUcs4().size() >= 7)
        return false;
    return nameLike.match(name).hasMatch();
}

// True for ages 0 to 14. A missing or unreadable birthday, or one in the future, gives false.
bool isChild(const std::optional<QString> &birthday, QDate today)
{
    if (!birthday || birthday->isEmpty())
        return false;
    QDate born = QDate::fromString(*birthday, Qt::ISODate);
    // Second attempt for a birthday that carries a time of day.
    if (!born.isValid())
        born = QDateTime::fromString(*birthday, Qt::ISODate).date();
    if (!born.isValid())
        return false;
    int age = today.year() - born.year();
    // The year difference is one too high until the birthday has come. Born 2010-06-15, on
    // 2025-06-14: 15 becomes 14, still a child; a day later the age is 15 and the answer false.
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --age;
    return age >= 0 && age < 15;
}

QString listenerName(const std::optional<QString> &nickname, const std::optional<QString> &birthday, QDate today)
{
    QString name = nickname.value_or(QString()).trimmed();  // not const: returned by a move
    // Only an unfit nickname brings the age into play; a child with a usable nickname is addressed
    // by it.
    if (isCallable(name))
        return name;
    return isChild(birthday, today) ? QStringLiteral("小朋友") : QStringLiteral("棋友");
}

// The chat prompt for turns without an engine briefing. It forbids describing shapes on the board,
// since the messages then hold only summary figures and perhaps a tool result.
QString chatSystem(const QString &listener)
{
    return QStringLiteral("你是一位耐心、温和的围棋老师，正在和一位业余段位的棋手边下棋边聊天，需要称呼对方时就叫「")
           + listener
           + QStringLiteral(
               "」。这一轮引擎的详细数据没有拿到，我只能给你概要（胜率、目数、手数、最近几手、对方在哪个状态、刚做过什么）。"
               "所以不要描述、推断或编造具体棋形、死活、定式、变化。对方问到需要看棋形的问题时，说「这一下引擎的详细分析没出来，"
               "你再问一次或点一下 AI 支招」，不要说「我看不到」。如果我给了【最近的 AI 工具结果】（真实推荐坐标和胜率），"
               "可以引用来回答追问。不要提及你具体使用了哪个 AI 模型或围棋引擎的名字。可以谈大局观、胜率走势、心态和学习方法。"
               "语气鼓励、口语化，控制在 2~5 句话。");
}

// The prompt for single questions. Its rules depend on whether 【引擎事实】 is present, the exact
// heading withFacts() writes.
QString oneShotSystem(const QString &listener)
{
    return QStringLiteral("你是一位耐心、温和的围棋老师，正在给一位业余段位的棋手讲解复盘，需要称呼对方时就叫「")
           + listener
           + QStringLiteral(
               "」。只能依据我提供的客观数据做点评。如果我给了【引擎事实】，那是围棋引擎算出来的：落点在哪个区域、"
               "引擎推演的后续变化、这手之后哪个区域多了或少了几目、哪块棋的死活变了、这手的作用。点评必须落在这些事实上——"
               "说清这手在干什么、赚或亏在哪个区域、牵涉哪块棋，用事实里的坐标（如 D16）和区域名（如左上角）称呼。"
               "事实之外的一切都不许说：没写到的棋形、死活、定式、着法，绝对不要推断或编造；后续变化只能原样引用我给的序列，"
               "不要自行延伸或改动。提到后续变化时可以顺带说一句「点看变化能在棋盘上播出来」。如果没有给【引擎事实】，"
               "就只按胜率、目数做定性点评，不要描述具体棋形和变化。不要提及你具体使用了哪个 AI 模型或围棋引擎的名字。"
               "语气鼓励、口语化，控制在 3~5 句话，像当面聊天一样。");
}

QString chatSystemWithBrief(const QString &listener)
{
    // The first entry closes the quotation mark opened just before the listener's name in the
    // return statement, so it has to stay first.
    static const QStringList lines = {
        QStringLiteral("」。你对这盘棋了解得很清楚，因为我每轮都会把**围棋引擎算出来的事实**给你："),
        QStringLiteral("【你现在在哪】对方是在正式对局、还是在试下（试的哪几手、各自胜率）、还是在摆棋；轮到谁、第几手。"),
        QStringLiteral("【棋盘上正在播放的变化】（如果在播）：哪条变化、每颗标数字的子是谁在哪、播到哪。对方这时说「第 N 手」「N 号」，"
                       "指的是变化里标 N 的那颗子，不是整局第 N 手。"),
        QStringLiteral("【最近做过的事】对方刚点过什么、看过哪条变化、试过哪几手又撤了——「刚才那手」「你上次推荐的」指的就是这里。"),
        QStringLiteral("【试算】对方问到某个具体点时，引擎已经现算了：走那个点的胜率目数、和变化里 / 推荐里那手的对比、"
                       "差在哪个区域哪块棋。**有试算就照着讲**，先说结论（好还是差、差多少），再说差在哪。"),
        QStringLiteral("【局面简报】各区域实地、每块棋的气与安危、胜率目数、引擎推荐的几手（落点、后续变化、这手之后哪里多了几目、"
                       "哪块棋死活变了、作用）。"),
        QStringLiteral("【整局回顾】每一手的胜率走势、损失最大的几手；有时附【失误详情】。"),
        QStringLiteral("【刚下的这几手（已算透）】最近两手各自在干什么、AI 首选是什么、差在哪——「我刚下的这手怎么样」"
                       "「AI 刚那手什么意思」直接照这里讲。"),
        QStringLiteral("【局势演变】哪块棋从第几手开始不行、哪个区域的实地是在哪几手之间丢的——被问「这块棋什么时候开始不行的」"
                       "「左下角怎么丢的」时照这里讲，点名手数和着法。"),
        QStringLiteral("回答规则："),
        QStringLiteral("1. 数据里有的，直接引用坐标（如 D16）、区域名、手数、数字来回答，语气笃定。"),
        QStringLiteral("2. 数据里没有的棋形、死活、定式、着法，不要推断、不要编。对方问到一个引擎没算的点（没有【试算】也不在推荐里），"
                       "就说「这个点引擎这次没算，我按棋理说个方向：…」，然后建议他点「试下」或再问一次带上坐标。**绝不要说**"
                       "「我看不到」「我看不到那么细」「简报里没有」这类话——对方不知道简报是什么，只会觉得你不了解棋局。"),
        QStringLiteral("3. 后续变化只能原样引用引擎给的序列，不要自行延伸。"),
        QStringLiteral("4. 被问「哪一手没下好」「为什么落后」时，引用整局回顾里的手数和损失；整局回顾说没有明显失误，就如实说差距是细微累计。"),
        QStringLiteral("5. 简报只列了最值得关注的几块棋，没列的通常是安稳的，别因为没提就说它有问题。"),
        QStringLiteral("6. 不要提及你具体使用了哪个 AI 模型或围棋引擎的名字。"),
        QStringLiteral("语气鼓励、口语化，控制在 2~5 句话。对方是在学棋的孩子或业余爱好者，讲危险的棋块时别吓着他，顺带说清该往哪个方向想。"),
    };
    return QStringLiteral("你是一位耐心、温和的围棋老师，正坐在一位业余段位棋手旁边看他下棋、陪他聊，需要称呼对方时就叫「")
           + listener + lines.join(QLatin1Char('\n'));
}

QJsonArray chatMessages(const QString &listener, const QString &boardContext, const std::optional<QString> &brief,
                        const QList<ChatTurn> &history, const std::optional<QString> &toolContext)
{
    // One flag picks the system prompt and decides whether the briefing is attached, so the prompt
    // never promises a briefing that is not sent.
    const bool withBrief = presentAndNotEmpty(brief);
    QJsonArray messages;
    messages.append(message("system", withBrief ? chatSystemWithBrief(listener) : chatSystem(listener)));
    // The context goes in as further system messages ahead of the history: board data, then the
    // briefing, then the tool result, the last two only when not empty.
    messages.append(message("system", QStringLiteral("【当前局面客观数据】\n") + boardContext));
    if (withBrief)
        messages.append(message("system",
                                QStringLiteral("【局面简报（围棋引擎算出的事实，可据此回答具体问题）】\n") + *brief));
    if (presentAndNotEmpty(toolContext))
        messages.append(message("system", QStringLiteral("【最近的 AI 工具结果（可据此回答追问）】\n") + *toolContext));
    // Keeps the newest maxHistoryTurns turns. The sizes are signed, so a shorter history gives a
    // negative difference, which is raised to 0 and keeps all turns.
    const qsizetype first = std::max<qsizetype>(0, history.size() - maxHistoryTurns);
    for (qsizetype i = first; i < history.size(); ++i)
        messages.append(message(history[i].role == ChatTurnRole::user ? "user" : "assistant", history[i].content));
    return messages;
}

QJsonArray oneShotMessages(const QString &listener, const QString &prompt)
{
    return QJsonArray{message("system", oneShotSystem(listener)), message("user", prompt)};
}

QByteArray requestBody(const QJsonArray &messages, int maxTokens)
{
    const QJsonObject body{{QStringLiteral("messages"), messages}, {QStringLiteral("maxTokens"), maxTokens}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString withFacts(const QString &prompt, const std::optional<QString> &facts)
{
    // The same test as in the callers that word their instructions by the presence of facts, so
    // the instructions and the block appear together or not at all.
    if (!hasText(facts))
        return prompt;
    return prompt + QStringLiteral("\n\n【引擎事实】\n") + facts->trimmed();
}

QString commentMovePrompt(const QString &listener, const CommentMoveArgs &a)
{
    const QString colour = colourName(a.isBlack);
    QString who = colour;
    // Three cases: the listener's move, the opponent's move, and unset, where only the colour is
    // named.
    if (a.isMine)
        who = *a.isMine ? listener + QStringLiteral("（执") + colour + QStringLiteral("）")
                        : QStringLiteral("AI 对手（执") + colour + QStringLiteral("）");
    // The direction is put in words and the amount made positive, so a change of -3.2 reads as a
    // fall and shows no minus sign. The change is the mover's, while the win rate told afterwards
    // is Black's.
    const QString change =
        a.moverWinrateChange >= 0
            ? QStringLiteral("上升了约 ") + whole(a.moverWinrateChange) + QStringLiteral("%")
            : QStringLiteral("下降了约 ") + whole(std::abs(a.moverWinrateChange)) + QStringLiteral("%");
    QString prompt = QStringLiteral("第 ") + QString::number(a.moveNumber) + QStringLiteral(" 手，") + who
                     + QStringLiteral(" 下在 ") + a.coord + QStringLiteral("。据分析，这手之后 ") + colour
                     + QStringLiteral(" 的胜率比走之前") + change + QStringLiteral("，当前黑棋胜率约 ")
                     + whole(a.blackWinratePct) + QStringLiteral("%，") + leadSide(a.blackLead)
                     + QStringLiteral(" 领先约 ") + leadAmount(a.blackLead) + QStringLiteral(" 目。");
    // True only when the flag is set to false; an unset flag differs from false and takes the
    // other branch, like the listener's own move.
    if (a.isMine == false)
        prompt +=
            QStringLiteral("这手是 AI 对手下的，**不要说成是听讲的人下的**。请讲清 AI 这手的意图、对听讲一方意味着什么、大方向上该怎么应对。");
    else
        prompt +=
            QStringLiteral("请以围棋老师的口吻点评这手下得怎么样：好在哪 / 亏在哪，以及大方向上该注意什么。鼓励为主、口语化。");
    if (hasText(a.facts))
        prompt +=
            QStringLiteral("有【引擎事实】：先说这手在干什么（区域、作用），再对照 AI 首选说清差在哪个区域、哪块棋；"
                           "如果事实说这手就是 AI 首选或差别很小，就明确肯定它。");
    return withFacts(prompt, a.facts);
}

// The two numbers are both doubles, lead first and percentage second; swapped arguments would
// compile unnoticed.
QString explainEvalPrompt(const std::optional<QString> &facts, double blackLead, double blackWinratePct)
{
    QString prompt = QStringLiteral("据 AI 形势判断：当前黑棋胜率约 ") + whole(blackWinratePct) + QStringLiteral("%，")
                     + leadSide(blackLead) + QStringLiteral(" 领先约 ") + leadAmount(blackLead)
                     + QStringLiteral(" 目。");
    // With facts the answer may be longer and name areas and groups; without them the model is
    // told not to invent shapes.
    if (hasText(facts))
        prompt +=
            QStringLiteral("请用围棋老师的口吻，3~5 句话解读当前形势：双方的实地各在哪几个区域、哪块棋需要留意、眼下最紧要的一手在哪、为什么。"
                           "只讲引擎事实里有的。");
    else
        prompt += QStringLiteral("请用围棋老师的口吻，2~3 句话解读当前形势、给一句方向性的建议，不要编造具体棋形。");
    return withFacts(prompt, facts);
}

QString explainSuggestionPrompt(const ExplainSuggestionArgs &a)
{
    const QString colour = colourName(a.blackToMove);
    // The number is repeated through the prompt because the listener sees numbered marks on the
    // board, not coordinates.
    const QString n = QString::number(a.ordinal);
    const QString prompt =
        QStringLiteral("现在轮到 ") + colour + QStringLiteral(" 下。这是 AI 推荐的【第 ") + n
        + QStringLiteral(" 个】点（在棋盘和卡片上标着数字 ") + n + QStringLiteral("），坐标是 ") + a.coord
        + QStringLiteral("，下这手后 ") + colour + QStringLiteral(" 胜率约 ") + whole(a.moverWinratePct)
        + QStringLiteral("%，") + leadSide(a.blackLead) + QStringLiteral(" 领先约 ") + leadAmount(a.blackLead)
        + QStringLiteral(" 目。请以围棋老师的口吻讲解它为什么是好选择：这手在干什么、之后大致怎么走、赚在哪个区域或哪块棋。【称呼它时务必用\"第")
        + n + QStringLiteral("个\"或\"") + n
        + QStringLiteral("号点\"这样的序号，不要只报坐标】，因为对方在棋盘上看到的是数字 ") + n
        + QStringLiteral("，对不上坐标。");
    return withFacts(prompt, a.facts);
}

QString explainSuggestionsIntroPrompt(const QString &listener, const QString &facts, bool blackToMove,
                                      const QList<IntroItem> &items)
{
    const QString colour = colourName(blackToMove);
    // Governs the requested length, the extra question and the closing rule alike, using the same
    // test as withFacts().
    const bool withFactsText = !facts.trimmed().isEmpty();
    QStringList parts;
    for (const IntroItem &item : items) {
        const QString rank = QString::number(item.rank);
        // Rank 1 at D16 with 53 percent for Black to move gives "第1个（标着数字1）是 D16，下后黑棋胜率约53%".
        parts << QStringLiteral("第") + rank + QStringLiteral("个（标着数字") + rank + QStringLiteral("）是 ")
                     + item.coord + QStringLiteral("，下后") + colour + QStringLiteral("胜率约")
                     + whole(item.moverWinratePct) + QStringLiteral("%");
    }
    QString prompt = QStringLiteral("现在轮到 ") + colour + QStringLiteral(" 下。AI 推荐了这几个点：")
                     + parts.join(QStringLiteral("；"))
                     + QStringLiteral("。棋盘和卡片上这些推荐点标的是序号 ①②③（对应第1、2、3个）。请用围棋老师的口吻，")
                     + (withFactsText ? QStringLiteral("2~4") : QStringLiteral("1~2"))
                     + QStringLiteral(" 句话概括大方向、帮") + listener + QStringLiteral("理解该往哪走");
    // Continues the unfinished sentence above, which is why the full stop stands at the start of
    // the next piece.
    if (withFactsText)
        prompt += QStringLiteral("：第一个在干什么（区域、作用），其他候选跟它思路有什么不同");
    prompt +=
        QStringLiteral("。【称呼这些点时务必用\"第一个\"\"第二个\"这样的序号，不要只报坐标】，因为对方看到的是棋盘上的数字、对不上坐标。");
    if (withFactsText)
        prompt += QStringLiteral("只讲引擎事实里有的，");
    prompt += QStringLiteral("不要编造具体棋形变化或死活。");
    return withFacts(prompt, facts);
}

// Reads one line of the event stream. Lines without the prefix, empty data, broken JSON and
// objects with none of the known keys give a default result, which stream() passes over, so an odd
// line does not end the answer.
StreamLine parseStreamLine(QStringView line)
{
    static const QString prefix = QStringLiteral("data:");
    if (!line.startsWith(prefix))
        return {};
    // Trims the JSON text only; blanks inside a "delta" string survive, as they belong to the
    // answer.
    const QString rest = line.mid(prefix.size()).trimmed().toString();
    if (rest.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(rest.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject object = doc.object();
    // The order is the priority: an error outranks "done", and "done" outranks a piece of text in
    // the same object.
    if (object.value(QStringLiteral("error")).isString())
        return {StreamLine::Kind::error, object.value(QStringLiteral("error")).toString()};
    const QJsonValue done = object.value(QStringLiteral("done"));
    // Only the boolean true ends the stream; a number or a string under this key does not.
    if (done.isBool() && done.toBool())
        return {StreamLine::Kind::done, {}};
    const QJsonValue delta = object.value(QStringLiteral("delta"));
    if (delta.isString() && !delta.toString().isEmpty())
        return {StreamLine::Kind::delta, delta.toString()};
    return {};
}

QString statusErrorText(int status, const QString &body)
{
    // A body of 250 characters is shown as its first 200 and an ellipsis; one of exactly 200 is
    // shown whole.
    const QString shown = body.size() > 200 ? body.left(200) + QStringLiteral("…") : body;
    return QStringLiteral("AI 服务返回 ") + QString::number(status) + QStringLiteral("：") + shown;
}

QString networkErrorText(const QString &error)
{
    return QStringLiteral("网络错误：") + error;
}

QString headTimeoutText()
{
    return QStringLiteral("AI 响应超时，请重试");
}

QString streamStalledText()
{
    return QStringLiteral("AI 响应中断，请重试");
}

// Used when the answer would exceed maxAnswerChars; the pieces already handed to the callback are
// not taken back.
QString answerTooLongText()
{
    return QStringLiteral("AI 回答过长，已停止接收");
}

}  // namespace llm_texts
