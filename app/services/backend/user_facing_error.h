#pragma once
// The base of the backend clients' errors: one user-facing Chinese message, which is also the
// error's whole text form (no class-name prefix).

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

class UserFacingError : public std::exception {
public:
    explicit UserFacingError(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

    const QString &message() const { return message_; }
    QString toString() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

// The text a failure shows the user: a user-facing error's message, else the error's own text.
inline QString failureText(const std::exception &error)
{
    if (const auto *userFacing = dynamic_cast<const UserFacingError *>(&error))
        return userFacing->message();
    return QString::fromUtf8(error.what());
}
