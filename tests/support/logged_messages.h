#pragma once
// Test-only: while alive, keeps the messages Qt and the program log (qDebug, qWarning, ...) in
// place of printing them. One at a time.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class LoggedMessages {
public:
    LoggedMessages() : previous_(qInstallMessageHandler(&LoggedMessages::keep)) { current() = this; }
    ~LoggedMessages()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LoggedMessages(const LoggedMessages &) = delete;
    LoggedMessages &operator=(const LoggedMessages &) = delete;

    // What was logged so far, in order.
    QStringList messages() const
    {
        QMutexLocker lock(&mutex_);
        return messages_;
    }

private:
    static LoggedMessages *&current()
    {
        static LoggedMessages *instance = nullptr;
        return instance;
    }
    // Qt may log from its own threads (the network's, for one).
    static void keep(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (LoggedMessages *logged = current()) {
            QMutexLocker lock(&logged->mutex_);
            logged->messages_ << message;
        }
    }

    QtMessageHandler previous_;
    mutable QMutex mutex_;
    QStringList messages_;
};

}  // namespace testsupport
