// What the first use of a feature whose libraries are loaded on demand costs, each in a fresh
// process (offscreen, in a scratch HOME), as medians of several runs: a stone sound and reading
// aloud (the host's media module), voice input (the App library's voice module) and the WeChat
// page (the web module). Each figure is the module's loading plus the making of the first object
// that uses it; what follows (decoding, a connection, a page load) cost the same before.
// Usage: startup_first_use_bench [runs]

#include "app_delegate.h"
#include "media_module.h"
#include "services/speech/voice_module.h"
#include "toolkit/web_view_contract.h"
#include "ui/kit/web_module.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const kFeatures[] = {"sound", "speech", "voice", "web"};

// The first use of one feature in this process; milliseconds, or a negative number on failure.
double firstUse(const QString &feature)
{
    QElapsedTimer clock;
    clock.start();
    if (feature == "sound" || feature == "speech") {
        runner::MediaModule media(runner::mediaModulePath(QCoreApplication::applicationDirPath()));
        if (feature == "sound") {
            runner::AudioBackend *audio = media.audio();
            if (!audio)
                return -1;
            audio->makeSound(QString(), false)->play();
        } else {
            runner::SpeechBackend *speech = media.speech();
            if (!speech)
                return -1;
            speech->say(QStringLiteral("你好"), QStringLiteral("zh-CN"), std::nullopt, 1);
        }
    } else if (feature == "voice") {
        const voice_module::Parts *voice = voice_module::shared();
        if (!voice)
            return -1;
        auto microphone = voice->makeRecorder();
        delete voice->makeSocket(nullptr);
    } else {
        const web_module::Module &web = web_module::shared();
        if (!web.create)
            return -1;
        QWidget parent;
        toolkit::WebViewRequest request{toolkit::kWebViewAbiVersion, &parent, QByteArray("<p>二维码</p>"), {}, {}, {}};
        if (!web.create(&request))
            return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--one") {
        runner::AppDelegate::prepareEnvironment();  // as the host: media back end, shared GL contexts
        QApplication app(argc, argv);
        std::printf("%.1f\n", firstUse(QString::fromLocal8Bit(argv[2])));
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    for (const char *feature : kFeatures) {
        std::vector<double> samples;
        for (int i = 0; i < runs; ++i) {
            QProcess one;
            one.setProcessEnvironment(env);
            one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            one.start(QString::fromLocal8Bit(argv[0]), {"--one", feature});
            if (!one.waitForFinished(120000))
                one.kill();
            samples.push_back(QString::fromUtf8(one.readAllStandardOutput()).trimmed().toDouble());
        }
        std::printf("first use of %-6s module and first object: median %.1f ms of %d runs\n", feature, median(samples), runs);
    }
    return 0;
}
