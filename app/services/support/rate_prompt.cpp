/*
 * Answers false at once, without waiting for anything or keeping state.
 */
#include "services/support/rate_prompt.h"

QCoro::Task<bool> RatePrompt::afterFirstReviewExplain()
{
    co_return false;
}
