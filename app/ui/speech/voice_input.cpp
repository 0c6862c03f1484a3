/*
 * Turns a held button into recognised text. MicButton translates mouse and window events into
 * press, release and cancel, which VoiceInput runs as detached coroutines on the speech service.
 * Three flags, for connecting, recording and recognizing, hold the shared state; they are set
 * before the waits, and changed() then repaints the button. Since a wait can outlast its purpose,
 * voiceAttempt_ marks results that are no longer wanted, and guarded pointers cover a VoiceInput
 * destroyed in the meantime. Text, messages and login requests leave through the hooks, and a hook
 * that is not set is skipped.
 */
#include "ui/speech/voice_input.h"

#include "services/backend/api_exceptions.h"
#include "toolkit/tasks.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

VoiceInput::VoiceInput(AsrStreamService *asr, Hooks hooks, QObject *parent)
    : QObject(parent), asr_(asr), hooks_(std::move(hooks))
{}

// Without a busy hook the input counts as free.
bool VoiceInput::busy() const
{
    return hooks_.busy && hooks_.busy();
}

void VoiceInput::press()
{
    toolkit::startDetached(startRecording(), "开始语音输入");
}

void VoiceInput::release()
{
    toolkit::startDetached(stopRecordingAndSend(), "结束语音输入");
}

void VoiceInput::pointerCancelled()
{
    toolkit::startDetached(cancelRecording(), "取消语音输入");
}

void VoiceInput::cancelRecognizing()
{
    // Makes the token held by the waiting stopRecordingAndSend stale, so its result is dropped on
    // arrival. The service itself is not told.
    voiceAttempt_.advance();
    recognizing_ = false;
    emit changed();
}

void VoiceInput::listenToRecognition()
{
    // The callbacks are stored in the service, which may outlive this object, so they hold a
    // guarded pointer and not this.
    QPointer<VoiceInput> self(this);
    asr_->onPartial = [self](const QString &text) {
        if (self && self->hooks_.setInput)
            self->hooks_.setInput(text);
    };
    asr_->onError = [self](const QString &message) {
        if (!self)
            return;
        // A failure while starting also drops a release that waits for the start.
        if (self->connecting_)
            self->voiceAttempt_.advance();
        self->recording_ = false;
        self->recognizing_ = false;
        self->connecting_ = false;
        emit self->changed();
        if (self->hooks_.toast)
            self->hooks_.toast(message, AppToastKind::error);
    };
}

void VoiceInput::startFailed(bool loginRequired)
{
    connecting_ = false;
    recognizing_ = false;
    // A release during the connection may already be waiting for its text; making its token stale
    // keeps it from reporting the same failure a second time.
    voiceAttempt_.advance();
    emit changed();
    if (loginRequired && hooks_.loginRequired)
        hooks_.loginRequired();
    else if (!loginRequired && hooks_.toast)
        hooks_.toast(QStringLiteral("语音输入暂不可用"), AppToastKind::error);
}

QCoro::Task<> VoiceInput::startRecording()
{
    // Refuses a second start while an earlier one is still connecting, recording or being
    // recognised, so the flags describe one recognition at a time.
    if (busy() || recording_ || recognizing_ || connecting_ || !asr_)
        co_return;
    if (!hooks_.signedIn || !hooks_.signedIn()) {
        if (hooks_.askLogin)
            hooks_.askLogin(QStringLiteral("登录后即可使用语音输入"));
        co_return;
    }
    QPointer<VoiceInput> self(this);
    // Set before start() so that texts and errors arriving during the connection already reach the
    // hooks.
    listenToRecognition();
    connecting_ = true;
    releasedWhileConnecting_ = false;
    emit changed();
    bool ok = false;
    try {
        ok = co_await asr_->start();
    } catch (const AuthRequiredException &) {
        if (self)
            startFailed(true);
        co_return;
    } catch (const std::exception &) {
        if (self)
            startFailed(false);
        co_return;
    }
    if (!self)
        co_return;
    // After a quick tap, press then release before the connection stands, recognizing_ is already
    // true and recording_ must stay false. Without a release, a successful start turns connecting
    // into recording.
    connecting_ = false;
    // Released while connecting: the recognition already finishes (stopRecordingAndSend waits).
    if (ok && !std::exchange(releasedWhileConnecting_, false))
        recording_ = true;
    emit changed();
}

QCoro::Task<> VoiceInput::stopRecordingAndSend()
{
    if ((!recording_ && !connecting_) || recognizing_ || !asr_)
        co_return;
    // A release while connecting is kept: the service ends the recording once the connection stands.
    if (connecting_)
        releasedWhileConnecting_ = true;
    QPointer<VoiceInput> self(this);
    // A later cancel, error or failed start advances the generation and makes this token stale; it
    // is checked after the wait on success and failure alike.
    const toolkit::Generation::Token attempt = voiceAttempt_.next();
    recording_ = false;
    recognizing_ = true;
    emit changed();
    std::optional<QString> text;
    try {
        text = co_await asr_->stopAndFinish();
    } catch (const AuthRequiredException &) {
        // A stale attempt leaves the flags alone, as they may by now belong to a newer
        // recognition.
        if (!self || attempt.stale())
            co_return;
        recognizing_ = false;
        emit changed();
        if (hooks_.loginRequired)
            hooks_.loginRequired();
        co_return;
    } catch (const std::exception &) {
        if (!self || attempt.stale())
            co_return;
        recognizing_ = false;
        emit changed();
        if (hooks_.toast)
            hooks_.toast(QStringLiteral("语音识别失败，请稍后再试"), AppToastKind::error);
        co_return;
    }
    if (!self || attempt.stale())
        co_return;
    recognizing_ = false;
    emit changed();
    // No text means that nothing was understood: only a hint appears, and neither the input nor
    // send is touched.
    if (!text) {
        if (hooks_.toast)
            hooks_.toast(QStringLiteral("没听清，再说一次试试"), AppToastKind::info);
        co_return;
    }
    if (hooks_.setInput)
        hooks_.setInput(*text);
    if (hooks_.send)
        hooks_.send(*text);
}

// Covers the connecting and recording states; in any other state it does nothing. The flags are
// cleared before the wait, so the button changes at once.
QCoro::Task<> VoiceInput::cancelRecording()
{
    if (connecting_) {
        // Cancelled before the recognition stands: it is abandoned as soon as it does.
        voiceAttempt_.advance();
        connecting_ = false;
        emit changed();
        if (asr_)
            co_await asr_->cancel();
        co_return;
    }
    if (!recording_)
        co_return;
    recording_ = false;
    emit changed();
    // Removes the partial text that onPartial has put into the input so far.
    if (hooks_.setInput)
        hooks_.setInput(QString());
    if (asr_)
        co_await asr_->cancel();
}

// --- The button ------------------------------------------------------------------------------

MicButton::MicButton(VoiceInput *input, std::function<bool()> busy, QWidget *parent)
    : PaintedButton(parent), input_(input), busy_(std::move(busy))
{
    setObjectName(QStringLiteral("micButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(input, &VoiceInput::changed, this, qOverload<>(&QWidget::update));
}

void MicButton::mousePressEvent(QMouseEvent *event)
{
    if (!input_ || event->button() != Qt::LeftButton)
        return;
    // While recognising, the button shows the close mark, so a press abandons the result and
    // starts no new recording. held_ stays false, as no hold begins.
    if (input_->recognizing()) {
        input_->cancelRecognizing();
        return;
    }
    if (!(busy_ && busy_())) {
        held_ = true;
        input_->press();
    }
}

void MicButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!input_ || event->button() != Qt::LeftButton)
        return;
    // Cleared first, so that a later hide or loss of focus does not cancel a recognition that was
    // properly released.
    held_ = false;
    // A running recording is ended even if the panel has become busy or the pointer was dragged
    // off the button; otherwise it would go on with nobody holding the button.
    if (!(busy_ && busy_()) || input_->recording() || input_->connecting()) {
        if (rect().contains(event->position().toPoint()) || input_->recording() || input_->connecting())
            input_->release();
    }
}

// Clearing held_ as it is read makes one hold cancel at most once, even if the window is
// deactivated and then hidden. The event still goes on to the base class.
bool MicButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::UngrabMouse:
        // The release will never come here: the hold is cancelled, as a cancelled pointer.
        if (std::exchange(held_, false) && input_)
            input_->pointerCancelled();
        break;
    default:
        break;
    }
    return PaintedButton::event(event);
}

void MicButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Connecting is painted like recording, so the button answers the press at once.
    const bool recording = input_ && (input_->recording() || input_->connecting());
    const bool recognizing = input_ && input_->recognizing();
    const bool busy = busy_ && busy_();
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor green = theme::color(theme::Role::brand);
    QColor fill = recording ? theme::color(theme::Role::recording) : theme::color(theme::Role::brandWash);
    QColor ink =
        recording ? theme::color(theme::Role::onAccent) : (busy ? theme::color(theme::Role::disabledText) : green);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    // Centred on the button: in its 36 px square the 24 px microphone spans 6 to 30, the 20 px
    // close mark 8 to 28.
    const qreal side = recognizing ? 20 : 24;
    paintIcon(p, recognizing ? Icon::close : Icon::mic,
              QRectF(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), ink);
}
