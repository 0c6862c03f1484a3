#include "engine/engine_types.h"

GoEngineException::GoEngineException(QString message) : message_(std::move(message)), what_(toString().toUtf8()) {}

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
    return humanRanks()[5];
}

std::optional<HumanRank> humanRankByProfile(const QString &profile)
{
    for (const HumanRank &rank : humanRanks()) {
        if (rank.profile == profile)
            return rank;
    }
    return std::nullopt;
}
