/*
 * Checks how processor model and memory size are read out of Linux-style text, and how the device
 * description is put together. The two parsers get fixed texts, so their results do not depend on
 * the machine. describe() runs against the real one, so its test looks at the shape of the line
 * and not at the figures.
 */
#include "services/device_service.h"
#include "services/hardware_probe.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

// The key must be the full "model name", so "model" alone does not match. The first such line
// wins, its value is trimmed, and a blank value counts as no model.
TEST(HardwareProbe, ReadsTheProcessorModel)
{
    struct Case {
        const char *cpuinfo;
        std::optional<QString> model;
    };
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
    // The kB figure is divided by 1024 and rounded: 32768000 gives 32000, and 1535 gives 1.499 and
    // so 1. Zero or text in place of a number yields no value instead of 0.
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
    EXPECT_TRUE(line.startsWith("平台 macos · 版本 1.2.2+132")) << line.toStdString();
    const QStringList parts = line.split(" · ");
    // Cores and memory are searched for among the parts, so their position in the line may change
    // without breaking the test.
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.endsWith(" 核"); }));
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.startsWith("内存 ") && p.endsWith("MB"); }));
    // A second call must give the identical text, so nothing that varies between calls may enter
    // the line.
    EXPECT_EQ(testsupport::runTask(DeviceService::instance().describe()), line);
}
