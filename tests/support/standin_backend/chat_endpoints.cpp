// The language model's stream: without a script, an answer made from the material the request
// carries (the board context, the brief, the tool results, the question or the explanation's
// figures), streamed as "data:" lines a few characters at a time. Scripts (see README.md) give
// any other stream: pieces, delays, a stream that stops or breaks, errors, 401 and 500.
#include "standin_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace standin {
namespace {

// The first line of a block that begins with the heading, without the heading.
QString blockAfter(const QJsonArray &messages, const QString &heading)
{
    for (const QJsonValue &m : messages) {
        const QString content = m.toObject().value(QStringLiteral("content")).toString();
        if (content.startsWith(heading))
            return content.mid(heading.size()).trimmed();
    }
    return {};
}

// The first line of `text` that begins with `start`.
QString lineStarting(const QString &text, const QString &start)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(start))
            return line.trimmed();
    return {};
}

QString lastUserMessage(const QJsonArray &messages)
{
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject m = messages.at(i).toObject();
        if (m.value(QStringLiteral("role")).toString() == QLatin1String("user"))
            return m.value(QStringLiteral("content")).toString();
    }
    return {};
}

// A chat answer: what the question asked, where the game stands and what the facts say.
QString chatAnswer(const QJsonArray &messages)
{
    const QString board = blockAfter(messages, QStringLiteral("【当前局面客观数据】"));
    const QString brief =
        blockAfter(messages, QStringLiteral("【局面简报（围棋引擎算出的事实，可据此回答具体问题）】"));
    const QString tools = blockAfter(messages, QStringLiteral("【最近的 AI 工具结果（可据此回答追问）】"));
    const QString question = lastUserMessage(messages).trimmed();

    QStringList sentences;
    sentences << QStringLiteral("你问的是「%1」。").arg(question.left(40));
    const QString moves = lineStarting(board, QStringLiteral("已下 "));
    if (!moves.isEmpty())
        sentences << QStringLiteral("现在") + moves;
    const QString eval = lineStarting(board + QLatin1Char('\n') + tools, QStringLiteral("最近一次形势判断："));
    if (!eval.isEmpty())
        sentences << QStringLiteral("按") + eval.mid(2);
    const QString suggest = lineStarting(tools, QStringLiteral("最近一次 AI 支招"));
    if (!suggest.isEmpty())
        sentences << QStringLiteral("刚才的支招里，") + suggest.section(QStringLiteral("："), 1);
    const QString recent = lineStarting(board, QStringLiteral("最近几手："));
    if (!recent.isEmpty())
        sentences << recent;
    if (!brief.isEmpty()) {
        const QString zones = brief.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!zones.isEmpty())
            sentences << QStringLiteral("引擎的简报说：") + zones
                             + (zones.endsWith(QStringLiteral("。")) ? QString() : QStringLiteral("。"));
    } else {
        sentences << QStringLiteral("这一下引擎的详细分析没出来，你再问一次或点一下 AI 支招。");
    }
    sentences << QStringLiteral("慢慢来，先把自己的棋走厚，再找机会。");
    return sentences.join(QString());
}

// A one-shot explanation: the figures of the prompt, read back as a teacher would.
QString oneShotAnswer(const QJsonArray &messages)
{
    const QString prompt = lastUserMessage(messages);
    QStringList sentences;
    static const QRegularExpression figures(QStringLiteral("胜率约\\s*(\\d+)%"));
    const QRegularExpressionMatch rate = figures.match(prompt);
    if (prompt.startsWith(QStringLiteral("据 AI 形势判断")))
        sentences << QStringLiteral("从形势判断看，黑棋胜率大约%1%。").arg(rate.captured(1));
    else if (prompt.contains(QStringLiteral("AI 推荐了这几个点")))
        sentences << QStringLiteral("第一个推荐点是大方向，其他几个思路相近，可以先看第一个。");
    else if (prompt.contains(QStringLiteral("AI 推荐的【第")))
        sentences << QStringLiteral("这个点下后胜率约%1%，是稳妥的好选择。").arg(rate.captured(1));
    else
        sentences << QStringLiteral("这手棋的得失要结合全局来看。");
    const qsizetype facts = prompt.indexOf(QStringLiteral("【引擎事实】"));
    if (facts >= 0) {
        const QString first = prompt.mid(facts + 6).trimmed().section(QLatin1Char('\n'), 0, 0);
        if (!first.isEmpty())
            sentences << QStringLiteral("引擎算出：") + first
                             + (first.endsWith(QStringLiteral("。")) ? QString() : QStringLiteral("。"));
    }
    sentences << QStringLiteral("多想想每块棋的安全，再去抢大场。");
    return sentences.join(QString());
}

QByteArray dataLine(const QJsonObject &object)
{
    return QByteArray("data: ") + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
}

}  // namespace

void registerChatEndpoints(Server &server)
{
    server.route("POST", QStringLiteral("/api/quorvel/c/ai/chat/stream"), [&server](const Incoming &request) {
        const QJsonArray messages = request.json().value(QStringLiteral("messages")).toArray();
        if (messages.isEmpty())
            return Reply::fail(400, QStringLiteral("缺少 messages"));
        const QString first = messages.at(0).toObject().value(QStringLiteral("content")).toString();
        const bool oneShot = first.contains(QStringLiteral("正在给一位业余段位的棋手讲解复盘"));
        const QString answer = oneShot ? oneShotAnswer(messages) : chatAnswer(messages);

        Reply reply;
        reply.contentType = "text/event-stream";
        reply.chunkDelayMs = 30;
        reply.chunks.append(": stand-in language model\n\n");
        for (qsizetype at = 0; at < answer.size(); at += 6)
            reply.chunks.append(dataLine({{QStringLiteral("delta"), answer.mid(at, 6)}}));
        if (server.endlessCoach) {
            while (reply.endlessFiller.size() < 64 * 1024)
                reply.endlessFiller += ": keep-alive\n\n" + dataLine({{QStringLiteral("delta"), QString()}});
            return reply;
        }
        reply.chunks.append(dataLine({{QStringLiteral("done"), true}}));
        return reply;
    });
}

}  // namespace standin
