// Hold-to-talk from press to sent question, against the stand-in backend and a PCM file, and the
// microphone button's hold driven by mouse events.

#include "services/account/auth_service.h"
#include "services/speech/asr_stream_service.h"
#include "support/pcm_file_recorder.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "ui/speech/voice_input.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QtEndian>
#include <gtest/gtest.h>

using testsupport::runTask;

using testsupport::waitFor;

namespace {

QString kindName(AppToastKind kind)
{
    // With no default case the compiler can warn when a kind is added; info leaves the switch for
    // the return below.
    switch (kind) {
    case AppToastKind::success:
        return QStringLiteral("success");
    case AppToastKind::error:
        return QStringLiteral("error");
    case AppToastKind::info:
        break;
    }
    return QStringLiteral("info");
}

const QString kTicket = "/api/quorvel/c/ai/asr/ticket";

class VoiceInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The login below needs this first, so that it reaches the backend where the account has
        // just been added.
        backend.pointApplicationHere();
        backend.addAccount("player@example.com", "secret1");
        runTask(AuthService::instance().login("player@example.com", "secret1"));
        // The file closes, and so flushes, when this local goes out of scope at the end of SetUp,
        // before a test starts a recorder on it.
        QFile pcm(home.root() + "/q.pcm");
        pcm.open(QIODevice::WriteOnly);
        pcm.write(QByteArray(32000, '\x10'));
        script->pcmFile = pcm.fileName();
        asr.setLimitsForTesting({std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
                                 std::chrono::milliseconds(600)});
        // Requests made while signing in must not show up in what a test counts.
        backend.clearLog();
    }
    // The auth service is a singleton that outlives the fixture, so the session is ended here,
    // while the backend member still exists.
    void TearDown() override { runTask(AuthService::instance().logout()); }

    // Called from the initializer of `voice`. The lambdas capture the fixture and read its members
    // when called, so a test can flip `busy` after construction.
    VoiceInput::Hooks hooks()
    {
        VoiceInput::Hooks h;
        h.busy = [this] { return busy; };
        h.signedIn = [] { return AuthService::instance().isLoggedIn(); };
        h.askLogin = [this](const QString &hint) { logins << hint; };
        // Shares the list with askLogin but leaves a fixed mark, so comparing the list also tells
        // which of the two hooks ran.
        h.loginRequired = [this] { logins << "(AI)"; };
        h.setInput = [this](const QString &text) { input = text; };
        h.send = [this](const QString &question) { sent << question; };
        // The kind goes in front of the text, as in "error 识别服务繁忙，请稍后再试", so one comparison checks
        // both.
        h.toast = [this](const QString &message, AppToastKind kind) { toasts << kindName(kind) + " " + message; };
        return h;
    }
    int ticketRequests() const
    {
        int n = 0;
        for (const auto &request : backend.log())
            n += request.path == kTicket;
        return n;
    }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    std::shared_ptr<testsupport::RecorderScript> script = std::make_shared<testsupport::RecorderScript>();
    // The factory makes a new recorder per call, all on the same script object, which is how a
    // test reads starts, bytes sent and the running flag from outside.
    AsrStreamService asr{[s = script] { return std::make_unique<testsupport::PcmFileRecorder>(s); }};
    bool busy = false;
    QStringList logins, sent, toasts;
    QString input;
    // Declared last: its hooks and the asr pointer refer to the members above, which must be built
    // before it and destroyed after it.
    VoiceInput voice{&asr, hooks()};
};

}  // namespace

TEST_F(VoiceInputTest, HoldSpeakReleaseSendsTheQuestion)
{
    runTask(voice.startRecording());
    EXPECT_TRUE(voice.recording());
    ASSERT_TRUE(waitFor([&] { return input == "黑棋下一步怎么走"; }));  // partial texts fill the input
    runTask(voice.stopRecordingAndSend());
    EXPECT_FALSE(voice.recording());
    EXPECT_FALSE(voice.recognizing());
    EXPECT_EQ(input, "黑棋下一步怎么走？");
    // The partial text awaited above lacks the closing "？", so this shows that the final text is
    // sent, once, and not the partial one.
    EXPECT_EQ(sent, QStringList{"黑棋下一步怎么走？"});
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(VoiceInputTest, RefusedWhileBusyOrSignedOut)
{
    // Busy is tried while still signed in; the single login hint expected below therefore comes
    // from the signed-out press alone.
    busy = true;
    runTask(voice.startRecording());
    EXPECT_FALSE(voice.recording());
    busy = false;
    runTask(AuthService::instance().logout());
    runTask(voice.startRecording());
    EXPECT_FALSE(voice.recording());
    EXPECT_EQ(logins, QStringList{"登录后即可使用语音输入"});
    // Both refusals must come before any ticket is requested or the microphone is started.
    EXPECT_EQ(ticketRequests(), 0);
    EXPECT_EQ(script->starts, 0);
}

TEST_F(VoiceInputTest, AReleaseWhileConnectingEndsAtOnceAndRecordsNothing)
{
    // The delay keeps the ticket request pending, so the release below falls into the connecting
    // phase.
    backend.script("POST", kTicket,
                   {{"delayMs", 300},
                    {"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"ticket", "asr-final-2"}}}}}});
    // The task is kept instead of run to its end; connecting must already be true when the call
    // returns, before any event is processed.
    auto pressing = voice.startRecording();
    EXPECT_TRUE(voice.connecting());
    auto releasing = voice.stopRecordingAndSend();
    EXPECT_TRUE(voice.recognizing());
    // Both tasks are run to their end before the checks, so a recording started late by the
    // delayed ticket would be noticed.
    runTask(std::move(pressing));
    runTask(std::move(releasing));
    EXPECT_FALSE(voice.recording());
    EXPECT_FALSE(voice.recognizing());
    EXPECT_EQ(script->starts, 0);
    EXPECT_EQ(script->bytesSent, 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(toasts, QStringList{"info 没听清，再说一次试试"});
}

TEST_F(VoiceInputTest, FailuresAndCancelsNeverSendAQuestion)
{
    // The server fails mid-question: error toast, back to idle, microphone off.
    backend.script("POST", kTicket,
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"ticket", "asr-error-3"}}}}}});
    runTask(voice.startRecording());
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"error 识别服务繁忙，请稍后再试"});
    // Checked with no further waiting: once the toast is visible, the recording must already be
    // over.
    EXPECT_FALSE(voice.recording());
    EXPECT_FALSE(script->running);

    // The close button while recognising: the late result reaches neither the input nor the chat.
    toasts.clear();
    // Emptied because text from the failed question may still be there.
    input.clear();
    backend.script("POST", kTicket,
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"ticket", "asr-silent-4"}}}}}});
    runTask(voice.startRecording());
    ASSERT_TRUE(voice.recording());
    // Started but not yet awaited, so that the cancel on the next line arrives during recognition.
    auto releasing = voice.stopRecordingAndSend();
    voice.cancelRecognizing();
    EXPECT_FALSE(voice.recognizing());
    // Finishing the release gives a late result its chance to come through before the lists are
    // checked.
    runTask(std::move(releasing));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());

    // A cancelled pointer clears the input and drops the recognition.
    runTask(voice.startRecording());
    // No ticket is scripted for this step, so it relies on the earlier scripted answer having
    // served one request only. The wait makes sure there is text to clear.
    ASSERT_TRUE(waitFor([&] { return !input.isEmpty(); }));
    runTask(voice.cancelRecording());
    EXPECT_EQ(input, "");
    EXPECT_FALSE(script->running);
    EXPECT_EQ(asr.state(), AsrStreamState::idle);
    EXPECT_TRUE(sent.isEmpty());

    // A login required by the ticket goes to the panel's login handling.
    backend.script("POST", kTicket, {{"status", 401}, {"json", QJsonObject{{"status", 401}}}});
    runTask(voice.startRecording());
    // The session still counts as signed in locally, so the press gets as far as the ticket, and
    // the 401 leads to loginRequired instead of askLogin.
    EXPECT_EQ(logins, QStringList{"(AI)"});
    EXPECT_FALSE(voice.recording());
}

// A hold on the button that loses its release (the window deactivated while the microphone is
// held, the button hidden, the grab taken away) cancels the recording: nothing is sent, the
// microphone is off, and the release that may still come later sends nothing either.
TEST_F(VoiceInputTest, AHoldCancelledBeforeItsReleaseDropsTheRecording)
{
    struct Case {
        const char *cause;
        std::function<void(QWidget &window, QWidget &button)> cancel;
    };
    const Case cases[] = {
        {"window deactivated",
         [](QWidget &window, QWidget &) {
             // sendEvent delivers synchronously and does not take ownership, so an event on the
             // stack is enough.
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&window, &deactivate);
         }},
        {"button hidden", [](QWidget &, QWidget &button) { button.hide(); }},
        {"grab lost",
         [](QWidget &, QWidget &button) {
             QEvent ungrab(QEvent::UngrabMouse);
             QApplication::sendEvent(&button, &ungrab);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cause);
        // Each case gets a fresh window, which deletes the button as its child, while `voice` and
        // `input` carry over; a case must therefore end idle and with empty input for the next one
        // to mean anything.
        QWidget window;
        auto *button = new MicButton(
            &voice, [this] { return busy; }, &window);
        new QVBoxLayout(&window);
        window.layout()->addWidget(button);
        window.show();
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        // Waiting for text as well as the recording state gives the cancel something to clear;
        // otherwise the empty input checked below would prove nothing.
        ASSERT_TRUE(waitFor([&] { return voice.recording() && !input.isEmpty(); }));
        c.cancel(window, *button);
        // The cancel finishes asynchronously, so the test waits for the stream to be idle as well
        // as for the recording flag.
        ASSERT_TRUE(waitFor([&] { return !voice.recording() && asr.state() == AsrStreamState::idle; }));
        EXPECT_FALSE(script->running);
        EXPECT_EQ(input, "");
        // Needed by the hidden case, so the late release lands on a visible button; in the other
        // cases it changes nothing.
        button->show();
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_FALSE(voice.recognizing());
        EXPECT_TRUE(sent.isEmpty());
        EXPECT_TRUE(toasts.isEmpty());
    }
}
