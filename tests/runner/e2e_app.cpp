// A stand-in for the App library in the host's end-to-end test: on start it calls both channels
// as the application would, prints "label=reply" lines on stdout, then closes the window.

#include "toolkit/entry.h"
#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"

#include <QCborMap>
#include <QCoro/QCoroTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>

#include <cstdio>

namespace {

void print(const char *label, const QString &value)
{
    std::printf("%s=%s\n", label, qUtf8Printable(value));
    std::fflush(stdout);
}

QString shown(const toolkit::MethodReply &reply)
{
    if (!reply.implemented)
        return "notimpl";
    if (reply.value.isNull())
        return "null";
    if (reply.value.isDouble())
        return QString::number(reply.value.toDouble(), 'f', 2);
    return reply.value.toString();
}

QCborMap map(const QString &key, const QString &value)
{
    QCborMap m;
    m.insert(key, value);
    return m;
}

// Closes the file dialog the host shows: confirms it with a name, or cancels it.
QCoro::Task<> answerDialog(QWidget *window, QString name)
{
    QFileDialog *dialog = nullptr;
    while (!(dialog = window->findChild<QFileDialog *>()) || !dialog->isVisible())
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    if (name.isEmpty()) {
        dialog->reject();
        co_return;
    }
    dialog->setDirectory(qEnvironmentVariable("E2E_DIR"));
    dialog->findChild<QLineEdit *>("fileNameEdit")->setText(name);
    QMetaObject::invokeMethod(dialog, "accept");  // protected in QFileDialog, a slot all the same
}

QCoro::Task<> run(toolkit::HostContext context)
{
    QWidget *window = context.content->window();
    namespace sounds = toolkit::sound_channel;
    namespace files = toolkit::file_channel;
    toolkit::MethodChannel sound(sounds::kName, context.messenger);
    toolkit::MethodChannel file(files::kName, context.messenger);
    try {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));  // the window is shown by now
        print("title", window->windowTitle());
        print("minimum", QStringLiteral("%1x%2").arg(window->minimumWidth()).arg(window->minimumHeight()));
        print("playStone", shown(co_await sound.invokeMethod(sounds::kPlayStone,
                                                             map(sounds::kPath, qEnvironmentVariable("E2E_WAV")))));
        print("playstone", shown(co_await sound.invokeMethod("playstone")));
        print("speak",
              shown(co_await sound.invokeMethod(sounds::kSpeak, map(sounds::kPath, qEnvironmentVariable("E2E_WAV")))));
        print("speakMissing",
              shown(co_await sound.invokeMethod(sounds::kSpeak, map(sounds::kPath, "/nonexistent/x.wav"))));
        print("sayText", shown(co_await sound.invokeMethod(sounds::kSayText, map(sounds::kText, "你好"))));
        print("stopSpeak", shown(co_await sound.invokeMethod(sounds::kStopSpeak)));

        auto opened = file.invokeMethod(files::kOpenDialog);
        co_await answerDialog(window, {});
        print("openDialog", shown(co_await std::move(opened)));
        auto saved = file.invokeMethod(files::kSaveDialog, map(files::kFileName, "对局.sgf"));
        co_await answerDialog(window, "棋谱");
        print("saveDialog", shown(co_await std::move(saved)));
        print("fileOther", shown(co_await file.invokeMethod("SaveDialog")));
    } catch (const std::exception &e) {
        print("error", e.what());
    }
    window->close();  // the last window: the host quits
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quorvel_app_main(toolkit::HostContext *context)
{
    if (context->abiVersion != toolkit::kAbiVersion)
        return 2;
    run(*context);
    return 0;
}
