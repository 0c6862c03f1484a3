#pragma once
// The coach's answer while it streams in. A token stream sends a character a piece, far more
// often than the screen can show them: the pieces are gathered and shown at most once a frame
// (less often once showing the grown answer takes longer than a frame), so the cost of an answer
// grows with its length, not with its length times its pieces.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>

class LiveReply {
public:
    // `show` gets the whole answer so far, once a frame while pieces come and at flush().
    explicit LiveReply(std::function<void(const QString &text)> show);
    LiveReply(const LiveReply &) = delete;
    LiveReply &operator=(const LiveReply &) = delete;

    // A piece of the answer; shown with the next frame.
    void add(const QString &piece);
    // Shows at once what has not been shown (the stream has ended).
    void flush();
    // Stops showing: pieces still gathered are dropped from the screen, not from text().
    void stop();

    const QString &text() const { return text_; }

private:
    std::function<void(const QString &)> show_;
    QString text_;
    qsizetype shown_ = 0;
    bool stopped_ = false;
    QTimer frame_;
    QElapsedTimer showing_;  // since the last showing began
};
