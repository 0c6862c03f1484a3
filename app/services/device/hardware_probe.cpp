/*
 * Turns the texts of /proc, /sys, uname and lspci into a JSON map of hardware facts, and that map
 * into one line for people. collect() reads or runs each source and hands the text to a small
 * parser that yields nothing when the fact is absent, so a key is in the map only when a value was
 * found. describe() relies on this and leaves out the parts whose keys are missing. The steps of
 * collect() keep their order because later ones replace or look at keys set by earlier ones.
 */
#include "services/device/hardware_probe.h"

#include "services/config/app_version.h"

#include <QCoro/QCoroProcess>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <cmath>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace hardware_probe {

namespace {

// The value of the first "key : value" line whose key (trimmed) matches.
std::optional<QString> field(const QString &text, QStringView key)
{
    // Only the first colon divides key from value, so a value may hold colons itself. Lines
    // without a colon, or with nothing before it, are skipped. The first matching key ends the
    // search even when its value is empty.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed().toString();
    }
    return std::nullopt;
}

QString readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text, which the parsers here take as "fact
    // absent", so callers need no separate error path.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Firmware strings end in NUL bytes and line ends.
QString firmwareText(QString text)
{
    // The NULs must go first: in "Board\n" followed by a NUL, trimming alone would stop at the NUL
    // and keep the line end.
    text.remove(QChar(0));
    return text.trimmed();
}

// Runs a program without a shell; its standard output, or a failure when it cannot start, exits
// non-zero or outlives `limit` (it is killed then).
QCoro::Task<QString> run(QString program, QStringList arguments, std::chrono::milliseconds limit)
{
    // A program that is not installed fails at once (waiting for its start would last the limit).
    if (QStandardPaths::findExecutable(program).isEmpty())
        throw std::runtime_error((program + QStringLiteral(" 未安装")).toStdString());
    // The process is owned by the coroutine frame, so it is destroyed on each throw below as well
    // as on success.
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // With the null device as input, a child that reads its input sees the end at once instead of
    // waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments, QIODevice::ReadOnly);
    if (!co_await qCoro(process.get()).waitForStarted(limit))
        throw std::runtime_error((program + QStringLiteral(" 无法启动")).toStdString());
    // Starting and finishing each get the whole limit, so with a limit of 3 s a slow child can
    // hold the caller for nearly 6 s before it is killed.
    if (!co_await qCoro(process.get()).waitForFinished(limit)) {
        process->kill();
        // Gives the killed child up to one second to be reaped before the QProcess is destroyed;
        // the outcome does not matter, as the timeout is reported either way.
        co_await qCoro(process.get()).waitForFinished(std::chrono::milliseconds(1000));
        throw std::runtime_error((program + QStringLiteral(" 超时")).toStdString());
    }
    // The exit status is tested first because the exit code means nothing after a crash.
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" 退出码 ") + QString::number(process->exitCode()))
                                     .toStdString());
    co_return QString::fromUtf8(process->readAllStandardOutput());
}

}  // namespace

std::optional<QString> cpuModel(const QString &cpuinfo)
{
    auto name = field(cpuinfo, u"model name");
    // An empty first "model name" counts as absent; later processors' lines are not tried.
    if (!name || name->isEmpty())
        return std::nullopt;
    return name;
}

std::optional<qint64> memoryMb(const QString &meminfo)
{
    const auto total = field(meminfo, u"MemTotal");
    if (!total)
        return std::nullopt;
    const QStringList parts = total->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    // The value still carries its unit, so only the first word is parsed. "16384256 kB" gives
    // 16384256, and 16384256 / 1024 = 16000.25 is stored as 16000.
    const double kilobytes = parts.isEmpty() ? 0 : parts.first().toDouble(&ok);
    if (!ok || kilobytes <= 0)
        return std::nullopt;
    return qint64(std::round(kilobytes / 1024.0));
}

std::optional<QString> archFrom(const QString &text)
{
    const QString lower = text.toLower();
    // The ARM test comes first, so a text naming both families yields "arm64". Matching is by
    // substring: "x86_64" contains "x86" and yields "x64".
    if (lower.contains(QLatin1String("arm")) || lower.contains(QLatin1String("aarch64")))
        return QStringLiteral("arm64");
    if (lower.contains(QLatin1String("x86")) || lower.contains(QLatin1String("x64")))
        return QStringLiteral("x64");
    return std::nullopt;
}

QStringList gpuNames(const QString &lspci)
{
    // Matches the revision only at the end of the line, together with the blanks before it.
    static const QRegularExpression revision(QStringLiteral("\\s*\\(rev [0-9A-Fa-f]+\\)$"));
    QStringList names;
    for (const QString &raw : lspci.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // The search starts at the first blank, past the bus address. In "01:00.0 VGA compatible
        // controller: Foo (rev a1)" the blank is at 7 and the colon at 33, so the kind is the 25
        // characters from 8 and the name becomes "Foo".
        const qsizetype colon = line.indexOf(QLatin1String(": "), space);
        if (space < 0 || colon < 0)
            continue;
        const QString kind = line.mid(space + 1, colon - space - 1);
        if (kind != QLatin1String("VGA compatible controller") && kind != QLatin1String("3D controller")
            && kind != QLatin1String("Display controller"))
            continue;
        QString name = line.mid(colon + 2).trimmed();
        name.remove(revision);
        // Duplicates are compared after the revision is cut, so two cards of the same name appear
        // once even if their revisions differ.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString joinGpuNames(const QStringList &names)
{
    QString joined = names.join(QStringLiteral(" + "));
    // 117 characters plus the three dots make exactly 120, the longest text returned; a joined
    // text of 120 passes uncut.
    if (joined.size() > 120)
        joined = joined.left(117) + QStringLiteral("...");
    return joined;
}

std::optional<QString> machineModel(const QString &dmiProductName, const QString &deviceTreeModel)
{
    // The order sets the priority: the device tree's text is used only when the DMI name is empty
    // after cleaning.
    for (const QString &candidate : {firmwareText(dmiProductName), firmwareText(deviceTreeModel)})
        if (!candidate.isEmpty())
            return candidate;
    return std::nullopt;
}

QString describe(const QJsonObject &hw)
{
    // Platform and version are always present; each later part depends on its key. With only
    // "cores" 8 and "ramMb" 16000 the line ends in "8 核 · 内存 16000MB". The key "arch" is collected
    // but not printed.
    QStringList parts{QStringLiteral("平台 ") + QLatin1String(app_version::kPlatform),
                      QStringLiteral("版本 ") + QLatin1String(app_version::kVersionWithBuild)};
    if (hw.contains(QLatin1String("model")))
        parts << QStringLiteral("机型 ") + hw.value(QLatin1String("model")).toString();
    if (hw.contains(QLatin1String("cpu")))
        parts << QStringLiteral("CPU ") + hw.value(QLatin1String("cpu")).toString();
    if (hw.contains(QLatin1String("cores")))
        parts << QString::number(hw.value(QLatin1String("cores")).toInteger()) + QStringLiteral(" 核");
    if (hw.contains(QLatin1String("ramMb")))
        parts << QStringLiteral("内存 ") + QString::number(hw.value(QLatin1String("ramMb")).toInteger())
                     + QStringLiteral("MB");
    if (hw.contains(QLatin1String("osVersion")))
        parts << QStringLiteral("系统 ") + hw.value(QLatin1String("osVersion")).toString();
    if (hw.contains(QLatin1String("gpu")))
        parts << QStringLiteral("GPU ") + hw.value(QLatin1String("gpu")).toString();
    // A missing key reads as false, so no test for its presence is needed.
    if (hw.value(QLatin1String("translated")).toBool())
        parts << QStringLiteral("Rosetta 转译");
    return parts.join(QStringLiteral(" · "));
}

QCoro::Task<QJsonObject> collect(std::chrono::milliseconds lspciLimit)
{
    QJsonObject hw;
    try {
        // A first value for "cores"; the count of online processors below replaces it when
        // sysconf() can tell.
        if (const int cores = QThread::idealThreadCount(); cores > 0)
            hw.insert(QStringLiteral("cores"), cores);

        // The device information: firmware model, OS release, online processors, memory, architecture.
        if (const auto model = machineModel(readFile(QStringLiteral("/sys/devices/virtual/dmi/id/product_name")),
                                            readFile(QStringLiteral("/sys/firmware/devicetree/base/model"))))
            hw.insert(QStringLiteral("model"), *model);
        if (const QString os = QSysInfo::prettyProductName(); !os.isEmpty())
            hw.insert(QStringLiteral("osVersion"), os);
        if (const long online = sysconf(_SC_NPROCESSORS_ONLN); online > 0)
            hw.insert(QStringLiteral("cores"), qint64(online));
        if (const auto ram = memoryMb(readFile(QStringLiteral("/proc/meminfo"))))
            hw.insert(QStringLiteral("ramMb"), *ram);
        if (const auto arch = archFrom(QSysInfo::currentCpuArchitecture()))
            hw.insert(QStringLiteral("arch"), *arch);
        // No translation layer runs programs of another architecture here: "translated" is never set.

        if (const auto cpu = cpuModel(readFile(QStringLiteral("/proc/cpuinfo")))) {
            hw.insert(QStringLiteral("cpu"), *cpu);
            // The processor name is consulted only when Qt's architecture name was not recognised,
            // and an architecture already found is never overwritten.
            if (!hw.contains(QLatin1String("arch")) && cpu->toLower().contains(QLatin1String("intel")))
                hw.insert(QStringLiteral("arch"), QStringLiteral("x64"));
        }
        if (!hw.contains(QLatin1String("arch"))) {
            // Last resort for the architecture. It has its own handler so that a failing uname
            // does not skip the lspci step; the child gets the same limit as lspci.
            try {
                const QStringList arguments{QStringLiteral("-m")};
                const QString machine = co_await run(QStringLiteral("uname"), arguments, lspciLimit);
                if (const auto arch = archFrom(machine.trimmed()))
                    hw.insert(QStringLiteral("arch"), *arch);
            } catch (const std::exception &) {
                // Silently without an architecture.
            }
        }

        // A machine without lspci ends up here: the failure is logged, "gpu" stays absent and the
        // other keys are kept.
        try {
            const QString listing = co_await run(QStringLiteral("lspci"), QStringList(), lspciLimit);
            const QStringList names = gpuNames(listing);
            if (!names.isEmpty())
                hw.insert(QStringLiteral("gpu"), joinGpuNames(names));
        } catch (const std::exception &error) {
            qWarning().noquote() << QStringLiteral("DeviceService 采集 GPU 失败（已忽略）：")
                                        + QString::fromUtf8(error.what());
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("DeviceService 采集硬件失败（已忽略）：")
                                    + QString::fromUtf8(error.what());
    }
    co_return hw;
}

}  // namespace hardware_probe
