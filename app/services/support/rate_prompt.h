#pragma once
// The hook after a move's explanation in the review, where a store rating prompt would go. This
// application asks for no rating: it answers false and shows nothing.

#include <QCoro/QCoroTask>

class RatePrompt {
public:
    RatePrompt() = delete;
    static QCoro::Task<bool> afterFirstReviewExplain();
};
