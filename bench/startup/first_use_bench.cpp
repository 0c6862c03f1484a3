// What the first use of a feature whose libraries are loaded on demand costs, each in a fresh
// process (offscreen, in a scratch HOME), as medians of several runs: a stone sound and reading
// aloud (the host's media module), voice input (the App library's voice module) and the WeChat
// page (the web module): loading the module, then making the first object that uses it (which
// cost as much before the modules); what follows (decoding, a connection, a page load) is not timed.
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

struct Cost {
    double moduleMs = -1;  // loading the module
    double objectMs = -1;  // then making the first object that uses it
};

// The first use of one feature in this process; negative figures when it failed.
Cost firstUse(const QString &feature)
{
    Cost cost;
    QElapsedTimer clock;
    clock.start();
    const auto lap = [&clock] { return clock.nsecsElapsed() / 1e6; };
    if (feature == "sound" || feature == "speech") {
        runner::MediaModule media(runner::mediaModulePath(QCoreApplication::applicationDirPath()));
        if (feature == "sound") {
            runner::AudioBackend *audio = media.audio();
            if (!audio)
                return cost;
            cost.moduleMs = lap();
            audio->makeSound(QString(), false)->play();
        } else {
            runner::SpeechBackend *speech = media.speech();
            if (!speech)
                return cost;
            cost.moduleMs = lap();
            speech->say(QStringLiteral("你好"), QStringLiteral("zh-CN"), std::nullopt, 1);
        }
    } else if (feature == "voice") {
        const voice_module::Parts *voice = voice_module::shared();
        if (!voice)
            return cost;
        cost.moduleMs = lap();
        auto microphone = voice->makeRecorder();
        delete voice->makeSocket(nullptr);
    } else {
        const web_module::Module &web = web_module::shared();
        if (!web.create)
            return cost;
        cost.moduleMs = lap();
        QWidget parent;
        toolkit::WebViewRequest request{toolkit::kWebViewAbiVersion, &parent, QByteArray("<p>二维码</p>"), {}, {}, {}};
        if (!web.create(&request))
            return cost;
    }
    cost.objectMs = lap() - cost.moduleMs;
    return cost;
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
        runner::AppDelegate::prepareEnvironment();  // as the host: the media back end
        QApplication app(argc, argv);
        const Cost cost = firstUse(QString::fromLocal8Bit(argv[2]));
        std::printf("%.1f %.1f\n", cost.moduleMs, cost.objectMs);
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
        std::vector<double> modules;
        std::vector<double> objects;
        for (int i = 0; i < runs; ++i) {
            QProcess one;
            one.setProcessEnvironment(env);
            one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            one.start(QString::fromLocal8Bit(argv[0]), {"--one", feature});
            if (!one.waitForFinished(120000))
                one.kill();
            const QStringList figures = QString::fromUtf8(one.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
            if (figures.size() != 2 || figures[1].toDouble() < 0) {
                std::printf("first use of %-6s: failed (a web page needs OpenGL: run under xvfb-run with QT_QPA_PLATFORM=xcb)\n",
                            feature);
                break;
            }
            modules.push_back(figures[0].toDouble());
            objects.push_back(figures[1].toDouble());
        }
        if (modules.size() == size_t(runs))
            std::printf("first use of %-6s: loading the module %.1f ms, then the first object %.1f ms (medians of %d runs)\n",
                        feature, median(modules), median(objects), runs);
    }
    return 0;
}
