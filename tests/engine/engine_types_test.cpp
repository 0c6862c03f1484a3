/*
 * Pins the exception's text form and the human rank table: its size, its order, its lookup by
 * profile and its default.
 */
#include "engine/engine_types.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineRecords, ExceptionText)
{
    const GoEngineException error(QStringLiteral("引擎未启动"));
    EXPECT_EQ(error.toString(), QStringLiteral("GoEngineException: 引擎未启动"));
    EXPECT_STREQ(error.what(), "GoEngineException: 引擎未启动");
}

TEST(EngineRecords, EightRanksWeakestFirst)
{
    const auto &ranks = humanRanks();
    // Fatal, because front() and back() on an empty table would be undefined.
    ASSERT_EQ(ranks.size(), 8u);
    EXPECT_EQ(ranks.front(), (HumanRank{QStringLiteral("入门 (10级)"), QStringLiteral("rank_10k")}));
    EXPECT_EQ(ranks.back().profile, QStringLiteral("rank_5d"));
    EXPECT_EQ(humanRankByProfile(QStringLiteral("rank_3d"))->label, QStringLiteral("业余3段"));
    EXPECT_EQ(defaultHumanRank().profile, QStringLiteral("rank_3d"));
    EXPECT_FALSE(humanRankByProfile(QStringLiteral("rank_9d")));
}

}  // namespace
