#pragma once
// Hold-to-talk for the chat panel: pressing the microphone button starts a recognition, releasing
// it sends the recognised text as a question, a cancelled pointer drops it, and the close button
// shown while recognising abandons the late result. The panel supplies what this needs of it
// through Hooks; MicButton is the round button that drives it.

#include "services/speech/asr_stream_service.h"
#include "ui/kit/app_toast.h"

#include "toolkit/generation.h"
#include "ui/kit/painted_button.h"
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class VoiceInput : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Sending, a tool running or the coach reading aloud: the button is refused.
        std::function<bool()> busy;
        std::function<bool()> signedIn;
        // Nobody signed in: report "login_open" and open the login dialog with this hint.
        std::function<void(const QString &hint)> askLogin;
        // The backend wants a login (the panel's AI-error handling).
        std::function<void()> loginRequired;
        std::function<void(const QString &text)> setInput;
        std::function<void(const QString &question)> send;
        std::function<void(const QString &message, AppToastKind kind)> toast;
    };

    VoiceInput(AsrStreamService *asr, Hooks hooks, QObject *parent = nullptr);

    bool recording() const { return recording_; }
    bool recognizing() const { return recognizing_; }
    bool connecting() const { return connecting_; }

    void press();
    void release();
    void pointerCancelled();
    // The close button while recognising: the result still on its way is dropped.
    void cancelRecognizing();

    // Each returns when its work is over (tests and the button wait on them).
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecordingAndSend();
    QCoro::Task<> cancelRecording();

signals:
    void changed();

private:
    bool busy() const;
    // Hands the recognition's partial texts and errors to the hooks while this input lives.
    void listenToRecognition();
    // A start that failed before any recording: the state back to idle, and the hook's answer
    // (the sign-in asked for, else the toast's "语音输入暂不可用").
    void startFailed(bool loginRequired);

    QPointer<AsrStreamService> asr_;
    Hooks hooks_;
    bool recording_ = false;
    bool recognizing_ = false;
    bool connecting_ = false;  // pressed, the recognition not yet streaming
    bool releasedWhileConnecting_ = false;
    toolkit::Generation voiceAttempt_;  // advanced by each release, cancel and failed start
};

// The round microphone button: white on red while recording, green when usable, grey when busy;
// a close mark while recognising. A hold that ends without a release (the window deactivated, the
// button hidden or the mouse grab taken away) cancels the recording.
class MicButton : public PaintedButton {
    Q_OBJECT
public:
    MicButton(VoiceInput *input, std::function<bool()> busy, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(36, 36); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<VoiceInput> input_;
    std::function<bool()> busy_;
    bool held_ = false;  // pressed, its release not yet seen
};
