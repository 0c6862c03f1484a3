/*
 * Builds the engine's failure records, words them for the user and carries them as an exception.
 * The factories fill in the facts of their kind, and text() switches on that kind to choose which
 * fields to read, so the two must change together. GoEngineException renders the text once, when
 * it is made, and engineFailureIn gets the record back from a stored exception. The rank table at
 * the end is independent of all this.
 */
#include "engine/engine_types.h"

#include "engine/engine_exit.h"

namespace {

// Fields a kind does not use keep their defaults, so two failures with the same facts compare
// equal.
EngineFailure failureOfKind(EngineFailure::Kind kind, QString reason = {})
{
    EngineFailure failure;
    failure.kind = kind;
    failure.reason = std::move(reason);
    return failure;
}

}  // namespace

EngineFailure EngineFailure::message(QString text)
{
    return failureOfKind(Kind::other, std::move(text));
}

EngineFailure EngineFailure::refusal(QString text)
{
    return failureOfKind(Kind::refused, std::move(text));
}

EngineFailure EngineFailure::exit(int code, QString lastErrorLine, const QString &configPath)
{
    EngineFailure failure = failureOfKind(Kind::exited, std::move(lastErrorLine));
    failure.exitCode = code;
    // Tests failure.reason because lastErrorLine has already been moved from.
    if (!configPath.isEmpty() && isConfigRefusal(failure.reason)) {
        failure.configFile = configPath;
        failure.reason = shownConfigRefusal(failure.reason);
    }
    return failure;
}

EngineFailure EngineFailure::launchFailed(Launch why, QString systemWords)
{
    EngineFailure failure = failureOfKind(Kind::launch, std::move(systemWords));
    failure.launch = why;
    return failure;
}

EngineFailure EngineFailure::timeout(QString command, std::chrono::milliseconds limit)
{
    EngineFailure failure = failureOfKind(Kind::timedOut);
    failure.command = std::move(command);
    failure.limit = limit;
    return failure;
}

EngineFailure EngineFailure::overflow(Stream stream, qsizetype size, QString command)
{
    EngineFailure failure = failureOfKind(Kind::overLimit);
    failure.stream = stream;
    failure.size = size;
    failure.command = std::move(command);
    return failure;
}

// The shifts round down: 65536 bytes give "64 KB", and one and a half megabytes give "1 MB".
QString sizeText(qsizetype bytes)
{
    return bytes >= (qsizetype(1) << 20) ? QStringLiteral("%1 MB").arg(bytes >> 20)
                                         : QStringLiteral("%1 KB").arg(bytes >> 10);
}

QString EngineFailure::text() const
{
    switch (kind) {
    case Kind::other:
    case Kind::refused:
        return reason;
    case Kind::exited: {
        QString text = exitEndingText(exitCode);
        // A refused configuration gets the advice and the file's place first, closed with a full
        // stop; the engine's own words then follow from the shared return below. Without a file, a
        // colon alone leads to the reason, and an empty reason adds nothing.
        if (!configFile.isEmpty())
            text += QStringLiteral("：") + configRefusalText(configFile, reason) + QStringLiteral("，")
                    + configRefusalPlace(configFile) + QStringLiteral("。");
        else if (!reason.isEmpty())
            text += QStringLiteral("：");
        return text + reason;
    }
    case Kind::launch:
        return QStringLiteral("启动 AI 引擎失败：") + reason;
    case Kind::timedOut:
        // Whole seconds, or a decimal fraction.
        return QStringLiteral("AI 引擎无响应：%1 超过 %2 秒没有回复")
            .arg(command, QString::number(double(limit.count()) / 1000.0));
    case Kind::overLimit:
        switch (stream) {
        case Stream::outputLine:
            return QStringLiteral("AI 引擎输出异常：一行超过 %1，已停止引擎").arg(sizeText(size));
        case Stream::errorLine:
            return QStringLiteral("AI 引擎输出异常：错误输出的一行超过 %1，已停止引擎").arg(sizeText(size));
        case Stream::reply:
            return QStringLiteral("AI 引擎输出异常：%1 的回复超过 %2，已停止引擎").arg(command, sizeText(size));
        case Stream::replyLines:
            // Here size counts lines, so it must not go through sizeText.
            return QStringLiteral("AI 引擎输出异常：%1 的回复超过 %2 行，已停止引擎").arg(command).arg(size);
        case Stream::errorFlood:
            return QStringLiteral("AI 引擎输出异常：错误输出刷个不停（略去的已超过 %1），已停止引擎")
                .arg(sizeText(size));
        case Stream::strayOutput:
            return QStringLiteral("AI 引擎输出异常：没有命令时不停地输出（略去的已超过 %1），已停止引擎")
                .arg(sizeText(size));
        }
    }
    return reason;
}

GoEngineException::GoEngineException(QString message) : GoEngineException(EngineFailure::message(std::move(message))) {}

// Members are initialised in the order the class declares them, and each needs the one before:
// message_ reads failure_, and toString() reads message_. Storing the bytes in what_ keeps the
// pointer from what() valid for as long as the exception lives.
GoEngineException::GoEngineException(EngineFailure failure)
    : failure_(std::move(failure)), message_(failure_.text()), what_(toString().toUtf8())
{}

std::optional<EngineFailure> engineFailureIn(const std::exception_ptr &error)
{
    // An exception_ptr can be examined only by throwing it again. It must not be null, as
    // std::rethrow_exception requires.
    try {
        std::rethrow_exception(error);
    } catch (const GoEngineException &engineError) {
        return engineError.failure();
    } catch (...) {
        return std::nullopt;
    }
}

QString GoEngineException::toString() const
{
    return QStringLiteral("GoEngineException: ") + message_;
}

const std::vector<HumanRank> &humanRanks()
{
    static const std::vector<HumanRank> ranks{
        {QStringLiteral("入门 (10级)"), QStringLiteral("rank_10k")},
        {QStringLiteral("初级 (5级)"), QStringLiteral("rank_5k")},
        {QStringLiteral("业余1级"), QStringLiteral("rank_1k")},
        {QStringLiteral("业余1段"), QStringLiteral("rank_1d")},
        {QStringLiteral("业余2段"), QStringLiteral("rank_2d")},
        {QStringLiteral("业余3段"), QStringLiteral("rank_3d")},
        {QStringLiteral("业余4段"), QStringLiteral("rank_4d")},
        {QStringLiteral("业余5段"), QStringLiteral("rank_5d")},
    };
    return ranks;
}

const HumanRank &defaultHumanRank()
{
    // Index 5 is the sixth entry, rank_3d; inserting a rank before it would silently change the
    // default.
    return humanRanks()[5];
}

// The match is exact and case-sensitive; an unknown or empty profile gives no rank, leaving the
// fallback to the caller.
std::optional<HumanRank> humanRankByProfile(const QString &profile)
{
    for (const HumanRank &rank : humanRanks()) {
        if (rank.profile == profile)
            return rank;
    }
    return std::nullopt;
}
