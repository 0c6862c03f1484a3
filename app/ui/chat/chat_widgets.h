#pragma once
// Small views of the coach chat: the win-rate bar and the
// read-aloud controls shared by the chat bubbles, the tool cards and the review comment.

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVariantAnimation;

// A text that wraps, shown as plain text (never as markup) and selectable with the mouse.
QLabel *wrappedLabel(const QString &text, QWidget *parent);

// Black's share dark on the left, White's light on the right, each with its percentage; neither
// side ever vanishes.
class WinrateBar : public QWidget {
    Q_OBJECT
public:
    explicit WinrateBar(double blackWinrate, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double rate_;
};

// Replay and stop: while speaking, a pulsing sound wave ("正在朗读") and an active stop button;
// otherwise a loudspeaker ("重听", inert without a replay action) and a grey stop button.
class SpeakControls : public QWidget {
    Q_OBJECT
public:
    SpeakControls(bool speaking, QVariantAnimation *pulse, std::function<void()> onReplay, std::function<void()> onStop,
                  QWidget *parent = nullptr);

    bool speaking() const { return speaking_; }
    QToolButton *replayButton() const { return replay_; }
    QToolButton *stopButton() const { return stop_; }

private:
    bool speaking_;
    QToolButton *replay_;
    QToolButton *stop_;
};
