#pragma once
// Feedback to the product's team, and the image upload that the feedback editor and the profile's
// avatar use. No sign-in is needed; a held token is sent along. Each dialog makes its own
// instance (the service keeps no state).

#include "services/backend/user_facing_error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class FeedbackException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class FeedbackService {
public:
    // type: "bug", "feature" or "other"; content: HTML; an empty contact is left out.
    // Fails with FeedbackException, or a transport failure other than the network's unchanged.
    QCoro::Task<> submit(QString type, QString content, QString contact);

    // The public URL of the stored image. An image over kMaxImageBytes is refused before sending.
    QCoro::Task<QString> uploadImage(QByteArray bytes, QString fileName);

    static constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;
};
