#pragma once
// The verification code's resend countdown: 60 seconds counted down once a second to 0. The
// dialogs read seconds() for the code button and redraw on changed(). tick() is the timer's step,
// public so that tests drive the countdown with their own clock.

#include <QObject>
#include <QTimer>

class ResendCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;

    explicit ResendCountdown(QObject *parent = nullptr);

    // Starts again from 60, cancelling a countdown under way.
    void start();
    // One second passed: counts down and stops at 0.
    void tick();

    int seconds() const { return seconds_; }
    bool running() const { return timer_.isActive(); }

signals:
    void changed();

private:
    QTimer timer_;
    int seconds_ = 0;
};
