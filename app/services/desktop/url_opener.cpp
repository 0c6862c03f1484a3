#include "services/desktop/url_opener.h"

#include "toolkit/process_reset.h"
#include "toolkit/signal_wait.h"

#include <QDebug>
#include <QProcess>
#include <QUrl>

namespace {

QString &command()
{
    static QString program = QStringLiteral("xdg-open");
    return program;
}
[[maybe_unused]] const bool commandResets =
    toolkit::onProcessReset("link opener command", [] { command() = QStringLiteral("xdg-open"); });

// The opener hands the address to a browser and returns; one that hangs is left after this.
constexpr int kOpenerLimitMs = 30000;

}  // namespace

namespace url_opener {
void setOpenCommand(QString program)
{
    command() = std::move(program);
}

QString openCommand()
{
    return command();
}
}  // namespace url_opener

bool isOpenableUrl(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

namespace {

// The opener with the address as its one argument; true once it ran.
QCoro::Task<bool> runOpener(QString url)
{
    QProcess process;
    process.setProgram(command());
    process.setArguments({url});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // Running once launched; back to NotRunning when the launch failed.
    // (A process that ends at once changes its state twice in one turn of the event loop.)
    while (process.state() == QProcess::Starting)
        co_await toolkit::nextSignal(&process, &QProcess::stateChanged);
    if (process.state() != QProcess::Running) {
        qDebug().noquote() << "openExternalUrl 失败（已忽略）：" << process.errorString();
        co_return false;
    }
    const bool finished =
        co_await toolkit::nextSignal(&process, &QProcess::finished, std::chrono::milliseconds(kOpenerLimitMs));
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    co_return true;
}

}  // namespace

QCoro::Task<bool> openExternalUrl(QString url)
{
    if (url.isEmpty())
        co_return false;
    if (!isOpenableUrl(url)) {
        qDebug().noquote() << "openExternalUrl 失败（已忽略）："
                           << "只能打开 http 或 https 链接";
        co_return false;
    }
    co_return co_await runOpener(std::move(url));
}

bool isProviderAppLink(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isValid() && parsed.scheme().toLower() == QLatin1String("weixin");
}

QCoro::Task<bool> openProviderAppLink(QString url)
{
    if (!isProviderAppLink(url) && !isOpenableUrl(url)) {
        qDebug().noquote() << "openExternalUrl 失败（已忽略）："
                           << "只能打开 http、https 或微信链接";
        co_return false;
    }
    co_return co_await runOpener(std::move(url));
}
