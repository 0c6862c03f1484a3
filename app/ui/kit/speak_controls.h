#pragma once
// The read-aloud controls shared by the coach chat's bubbles and cards and the review's comment.

#include <QWidget>

#include <functional>

class QToolButton;
class QVariantAnimation;

// Replay and stop: while speaking, a pulsing sound wave ("正在朗读") and an active stop button;
// otherwise a loudspeaker ("重听", inert without a replay action) and a grey stop button.
class SpeakControls : public QWidget {
    Q_OBJECT
public:
    SpeakControls(bool speaking, QVariantAnimation *pulse, const std::function<void()> &onReplay,
                  const std::function<void()> &onStop, QWidget *parent = nullptr);

    bool speaking() const { return speaking_; }
    QToolButton *replayButton() const { return replay_; }
    QToolButton *stopButton() const { return stop_; }

private:
    bool speaking_;
    QToolButton *replay_;
    QToolButton *stop_;
};
