#pragma once
// The two errors of the account and cloud requests. Neither is a kind of the other; both are
// UserFacingError, whose text is the message alone.

#include "services/backend/user_facing_error.h"

// A failed account or game-record request, with the text to show.
class AuthException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// Not signed in, or the sign-in has expired: callers open the login dialog.
class AuthRequiredException : public UserFacingError {
public:
    AuthRequiredException() : UserFacingError(QString::fromUtf8(kMessage)) {}

    static constexpr const char *kMessage = "未登录或登录已过期，请先登录";
};
