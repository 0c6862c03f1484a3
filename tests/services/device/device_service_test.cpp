/*
 * Checks the parsers that turn system texts into facts about the machine, and the device id that
 * DeviceService keeps in the data folder. The hardware_probe tests pass in fixed texts, so their
 * results do not depend on the machine; only the describe() test of DeviceService reads the real
 * one. The id tests share the one DeviceService instance, so each makes a new TempHome, prepares
 * the files there and then calls init() before it looks at the result.
 */
#include "services/config/app_paths.h"
#include "services/device/device_service.h"
#include "services/device/hardware_probe.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::runTask;
using testsupport::TempHome;

TEST(HardwareProbe, ReadsTheProcessorModel)
{
    struct Case {
        const char *cpuinfo;
        std::optional<QString> model;
    };
    // The first "model name" line wins, so the second processor's is passed over. The bare "model"
    // line, a number, must not be taken for it, and a blank name counts as none.
    const Case cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
         "processor\t: 1\nmodel name\t: something else\n",
         QString("Intel(R) Xeon(R) CPU @ 2.20GHz")},
        {"model name:AMD EPYC 7B13", QString("AMD EPYC 7B13")},
        {"model\t\t: 85\nmodel name\t:   \n", std::nullopt},
        {"processor\t: 0\nBogoMIPS\t: 50.00\n", std::nullopt},  // some ARM kernels name no model
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hardware_probe::cpuModel(QString::fromUtf8(c.cpuinfo)), c.model) << c.cpuinfo;
}

TEST(HardwareProbe, ReadsTotalMemoryInMegabytes)
{
    struct Case {
        const char *meminfo;
        std::optional<qint64> megabytes;
    };
    // The kB figure is divided by 1024 and rounded: 32768000 gives 32000, 1536 is 1.5 and gives 2,
    // 1535 falls just short of 1.5 and gives 1. A total of zero is treated as unknown, like text
    // that is no number.
    const Case cases[] = {
        {"MemTotal:       32768000 kB\nMemFree:  1 kB\n", 32000},
        {"MemFree:  1 kB\nMemTotal: 1536 kB\n", 2},  // 1.5 rounds away from zero
        {"MemTotal: 1535 kB\n", 1},
        {"MemTotal: 0 kB\n", std::nullopt},
        {"MemTotal: lots\n", std::nullopt},
        {"MemAvailable: 100 kB\n", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hardware_probe::memoryMb(QString::fromUtf8(c.meminfo)), c.megabytes) << c.meminfo;
}

TEST(DeviceService, DescribesPlatformVersionAndWhatLinuxTells)
{
    const QString line = testsupport::runTask(DeviceService::instance().describe());
    // Only the start is fixed; the rest depends on the machine the test runs on, so the parts for
    // cores and memory are looked for at any position.
    EXPECT_TRUE(line.startsWith("平台 macos · 版本 1.2.2+132")) << line.toStdString();
    const QStringList parts = line.split(" · ");
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.endsWith(" 核"); }));
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(),
                            [](const QString &p) { return p.startsWith("内存 ") && p.endsWith("MB"); }));
    EXPECT_EQ(testsupport::runTask(DeviceService::instance().describe()), line);
}

TEST(HardwareProbe, NamesTheArchitecture)
{
    struct Case {
        const char *text;
        std::optional<QString> arch;
    };
    // Case does not matter, and armv7l is reported as arm64 as well. i386 is not counted as x64: a
    // name outside the two families gives no value.
    const Case cases[] = {
        {"x86_64", QString("x64")},    {"arm64", QString("arm64")},  {"aarch64", QString("arm64")},
        {"AArch64", QString("arm64")}, {"armv7l", QString("arm64")}, {"i386", std::nullopt},
        {"riscv64", std::nullopt},     {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hardware_probe::archFrom(c.text), c.arch) << c.text;
}

TEST(HardwareProbe, ListsDisplayControllersOnceAndCutsLongLists)
{
    // The host bridge and the audio device are no display controllers and drop out. The two HD
    // Graphics 620 lines differ only in slot and revision (02 and 03), so both must be stripped
    // before duplicates are compared. The names keep the order in which they first appear.
    const QString lspci =
        "00:00.0 Host bridge: Intel Corporation Xeon E3-1200 v6/7th Gen Core Processor Host Bridge (rev 02)\n"
        "00:02.0 VGA compatible controller: Intel Corporation HD Graphics 620 (rev 02)\n"
        "01:00.0 3D controller: NVIDIA Corporation GP108M [GeForce MX150] (rev a1)\n"
        "02:00.0 VGA compatible controller: Intel Corporation HD Graphics 620 (rev 03)\n"
        "03:00.0 Display controller: Advanced Micro Devices, Inc. [AMD/ATI] Device 1234\n"
        "04:00.0 Audio device: Intel Corporation Sunrise Point-LP HD Audio (rev 21)\n";
    EXPECT_EQ(hardware_probe::gpuNames(lspci),
              QStringList({"Intel Corporation HD Graphics 620", "NVIDIA Corporation GP108M [GeForce MX150]",
                           "Advanced Micro Devices, Inc. [AMD/ATI] Device 1234"}));
    EXPECT_TRUE(hardware_probe::gpuNames("").isEmpty());

    EXPECT_EQ(hardware_probe::joinGpuNames({"A", "B"}), "A + B");
    const QString exactly120(120, 'g');
    EXPECT_EQ(hardware_probe::joinGpuNames({exactly120}), exactly120);
    // 60 + 3 + 60 makes 123 characters, over the limit of 120. The text is cut to 117 and "..." is
    // added, which leaves all the a's, the " + " and 54 of the b's. Exactly 120, as above, stays
    // whole.
    const QString joined = hardware_probe::joinGpuNames({QString(60, 'a'), QString(60, 'b')});
    EXPECT_EQ(joined.size(), 120);
    EXPECT_TRUE(joined.endsWith("b..."));
    EXPECT_EQ(joined.left(63), QString(60, 'a') + " + ");
}

TEST(HardwareProbe, TakesTheModelFromTheFirmware)
{
    EXPECT_EQ(hardware_probe::machineModel("ThinkPad X1 Carbon\n", ""), QString("ThinkPad X1 Carbon"));
    // With the first text empty the second is used, and its closing NUL must go. The NUL is added
    // as a QChar because a string literal would end at it.
    EXPECT_EQ(hardware_probe::machineModel("", QString("Raspberry Pi 4 Model B") + QChar(0)),
              QString("Raspberry Pi 4 Model B"));
    EXPECT_EQ(hardware_probe::machineModel(" \n", ""), std::nullopt);
}

TEST(HardwareProbe, DescribesWhatWasFoundInItsOrder)
{
    EXPECT_EQ(hardware_probe::describe(QJsonObject()), "平台 macos · 版本 1.2.2+132");
    // QJsonObject sorts its keys, so the order of the line comes from describe() and not from the
    // order given here. "arch" is present but has no part in the line.
    const QJsonObject all{{"cores", 8},    {"model", "X1"},     {"osVersion", "Debian 12"}, {"ramMb", 16000},
                          {"arch", "x64"}, {"cpu", "Intel i7"}, {"gpu", "Intel UHD"},       {"translated", true}};
    EXPECT_EQ(hardware_probe::describe(all),
              "平台 macos · 版本 1.2.2+132 · 机型 X1 · CPU Intel i7 · 8 核 · 内存 16000MB · "
              "系统 Debian 12 · GPU Intel UHD · Rosetta 转译");
}

TEST(DeviceService, MakesVersionFourIds)
{
    // The third group must begin with 4, the version, and the fourth with 8, 9, a or b, the
    // variant; letters are lower case.
    const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = DeviceService::newDeviceId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // A set drops duplicates, so a repeated id would leave fewer than 200.
    EXPECT_EQ(seen.size(), 200);
}

namespace {

// The path is asked for afresh at each call, so it follows the HOME of the current TempHome.
// Asking also creates the data folder, which writeFile() needs.
QString dataFile(const char *name)
{
    return runTask(AppPaths::file(name));
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that is missing or cannot be opened reads as empty, so compare the result with a text
// that is not.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the permission bits are kept. `info` starts as zeros, so a missing file gives 0 and fails a
// comparison with 0600.
unsigned modeOf(const QString &path)
{
    struct stat info {};
    stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

}  // namespace

// A blank "device_id" counts as missing: a new id, a fresh-installation marker, both private files.
TEST(DeviceService, InitCreatesTheIdAndTheFreshMarkerWhenNoneIsUsable)
{
    TempHome home;
    writeFile(dataFile("device_id"), "   \n");
    DeviceService &device = DeviceService::instance();
    // The instance has no id until init() has run.
    EXPECT_FALSE(device.deviceId());
    runTask(device.init());

    ASSERT_TRUE(device.deviceId());
    EXPECT_TRUE(device.freshThisRun());
    EXPECT_EQ(readFile(dataFile("device_id")), device.deviceId()->toUtf8());
    EXPECT_EQ(readFile(dataFile("fresh_install")), "1");
    EXPECT_EQ(modeOf(dataFile("device_id")), 0600u);
    EXPECT_EQ(modeOf(dataFile("fresh_install")), 0600u);
    // The marker file is what isFreshInstall() goes by: it says yes until clearFreshInstall() has
    // been called.
    EXPECT_TRUE(runTask(device.isFreshInstall()));

    runTask(device.clearFreshInstall());
    EXPECT_FALSE(runTask(device.isFreshInstall()));
    runTask(device.clearFreshInstall());  // nothing left to remove: still quiet
}

TEST(DeviceService, InitKeepsAnExistingIdAndTouchesNoMarker)
{
    TempHome home;
    // The spaces and the line end are not part of the id: it is compared without them below.
    writeFile(dataFile("device_id"), "  1b4e28ba-2fa1-41d2-883f-0016d3cca427\n");
    runTask(DeviceService::instance().init());
    EXPECT_EQ(DeviceService::instance().deviceId(), QString("1b4e28ba-2fa1-41d2-883f-0016d3cca427"));
    // init() has to settle this flag anew: it must be false here even if the test above ran
    // earlier in the same process.
    EXPECT_FALSE(DeviceService::instance().freshThisRun());
    EXPECT_FALSE(QFile::exists(dataFile("fresh_install")));
}

// Files that cannot be written (here: folders in their place) still give an id for this run.
TEST(DeviceService, InitKeepsAnIdInMemoryWhenNothingCanBeWritten)
{
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(dataFile("device_id")));
    ASSERT_TRUE(QDir().mkpath(dataFile("fresh_install")));
    runTask(DeviceService::instance().init());
    ASSERT_TRUE(DeviceService::instance().deviceId());
    // 32 hex digits and 4 hyphens: a full id, though it could not be saved.
    EXPECT_EQ(DeviceService::instance().deviceId()->size(), 36);
    // init() must not clear the folder away to make room for its file.
    EXPECT_TRUE(QFileInfo(dataFile("device_id")).isDir());
}
