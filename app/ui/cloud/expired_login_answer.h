#pragma once
// How each request of the cloud dialogs answers an expired login (AuthRequiredException): decided
// here, by the step, for every dialog.

#include <QString>

namespace cloud_ui {

// The requests of the cloud dialogs.
enum class CloudStep {
    historyFirstPage,    // 对局历史 opens
    historyFurtherPage,  // 加载更多
    openRecord,          // a record opened for review
    deleteRecord,
    changeSharing,  // the share switch, and a note sent with it
    growthReport,   // 成长报告 opens
};

struct ExpiredLoginAnswer {
    enum class Kind {
        // What the dialogs showed was the signed-out account's: they close and the sign-in opens
        // over the page with the hint.
        closeForLogin,
        // The sign-in opens over the dialog, which stays; nobody waits for it.
        loginOver,
        // The exception's text ("未登录或登录已过期，请先登录") is shown like any other failure.
        asFailure,
    };
    Kind kind;
    QString hint;  // the sign-in's hint, naming the feature (empty for asFailure)
};

ExpiredLoginAnswer expiredLoginAnswer(CloudStep step);

}  // namespace cloud_ui
