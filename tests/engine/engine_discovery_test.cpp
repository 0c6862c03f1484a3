/*
 * Follows the search for an engine from the table of places to the finished engine object. The
 * first tests check the derived paths and the launch command alone; the discovery tests lay out
 * programs, networks and templates in a sandbox, create an engine from its places and read back
 * the paths it chose. The steps inside a discovery test build on each other, since files laid down
 * or changed earlier decide what the next creation finds.
 */
#include "engine/engine_bootstrap.h"
#include "engine/engine_launch.h"
#include "engine/local_katago_engine.h"
#include "engine_sandbox.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// Creation hands back the GoEngine interface, so the chosen paths are reached through a cast to
// the local engine. The reference borrows from the pointer and lasts only as long as the engine it
// holds.
LocalKataGoEngine &local(const std::unique_ptr<GoEngine> &engine)
{
    auto *found = dynamic_cast<LocalKataGoEngine *>(engine.get());
    EXPECT_NE(found, nullptr);
    return *found;
}

// Returns the message of a failed creation. A creation that succeeds gives a fixed text instead,
// so an unexpected success shows up as a readable mismatch. Exceptions of other types pass through
// and fail the test.
QString discoveryError(const EnginePlaces &places)
{
    try {
        runTask(createBundledEngine(places));
    } catch (const GoEngineException &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

TEST(EnginePlaces, LinuxLocations)
{
    // The runtime folder is found relative to the program: the bin part gives way to
    // share/quorvel/katago_runtime, so an installation can sit under any prefix.
    EnginePlaces installed;
    installed.executableDir = QStringLiteral("/opt/quorvel/bin");
    EXPECT_EQ(installed.runtimeFolder(), QStringLiteral("/opt/quorvel/share/quorvel/katago_runtime"));
    struct Case {
        const char *path;
        const char *normalised;
    };
    // Doubled slashes, single dots and a trailing slash drop out, and a ".." removes the part
    // before it. At the root there is nothing left to remove: in /a/b/../../.. the first two take
    // away b and a, and the third stays at "/".
    for (const Case &c : {Case{"//a/./b//c/", "/a/b/c"}, Case{"/a/b/../../..", "/"}, Case{"/../x", "/x"},
                          Case{"/", "/"}, Case{"/a/./../b", "/b"}})
        EXPECT_EQ(normalizePath(QString::fromLatin1(c.path)), QString::fromLatin1(c.normalised)) << c.path;

    const EnginePlaces system = EnginePlaces::system();
    EXPECT_EQ(system.executableDir, QCoreApplication::applicationDirPath());
    EXPECT_EQ(system.support, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // The order matters, because discovery prefers the first prefix; the program list below keeps
    // it.
    EXPECT_EQ(system.brewPrefixes,
              (QStringList{QStringLiteral("/home/linuxbrew/.linuxbrew"), QStringLiteral("/usr/local")}));
    EXPECT_EQ(system.enginePrograms(), (QStringList{QStringLiteral("/home/linuxbrew/.linuxbrew/bin/katago"),
                                                    QStringLiteral("/usr/local/bin/katago")}));
    // The two ends of the lists show the order as well: the last play template lies under the
    // second prefix, the first analysis template under the first.
    EXPECT_EQ(system.playTemplates().last(),
              QStringLiteral("/usr/local/opt/katago/share/katago/configs/gtp_human5k_example.cfg"));
    EXPECT_EQ(system.analysisTemplates().first(),
              QStringLiteral("/home/linuxbrew/.linuxbrew/opt/katago/share/katago/configs/gtp_example.cfg"));
}

TEST(EngineLaunchTest, NativeOnLinux)
{
    // Rosetta is the translation layer of macOS, so on Linux the answer has to be no.
    EXPECT_FALSE(runTask(isRosettaTranslated()));
    const QStringList arguments{QStringLiteral("gtp"), QStringLiteral("-model"), QStringLiteral("m")};
    EXPECT_EQ(engineLaunch(QStringLiteral("/k/katago"), arguments, false),
              (EngineLaunch{QStringLiteral("/k/katago"), arguments}));
    // With the flag set the program becomes an argument of arch: /usr/bin/arch -arm64 /k/katago
    // gtp -model m. The engine's own arguments keep their order behind its path. Only the returned
    // command is compared, so this branch can be checked on Linux too.
    EXPECT_EQ(engineLaunch(QStringLiteral("/k/katago"), arguments, true),
              (EngineLaunch{QStringLiteral("/usr/bin/arch"),
                            QStringList{QStringLiteral("-arm64"), QStringLiteral("/k/katago")} + arguments}));
}

TEST(EngineDiscovery, BundledRuntimeRewritesItsTemplateAtEveryCreation)
{
    EngineSandbox box;
    box.layRuntime();
    const QString config = box.support() + QStringLiteral("/quorvel_gtp.cfg");

    const auto engine = runTask(createBundledEngine(box.places()));
    const LocalKataGoEngine &bundled = local(engine);
    EXPECT_EQ(bundled.enginePath(), box.runtime() + QStringLiteral("/katago"));
    EXPECT_EQ(bundled.modelPath(), box.runtime() + QStringLiteral("/models/normal.bin.gz"));
    EXPECT_EQ(bundled.humanModelPath(), box.runtime() + QStringLiteral("/models/human.bin.gz"));
    EXPECT_EQ(bundled.configPath(), config);
    EXPECT_EQ(bundled.analysisConfigPath(), box.support() + QStringLiteral("/quorvel_analysis.cfg"));
    // Creating the engine is enough to make both folders; it has not been started here.
    EXPECT_TRUE(QFileInfo(box.support() + QStringLiteral("/katago_logs")).isDir());
    EXPECT_TRUE(QFileInfo(box.support() + QStringLiteral("/katago_home")).isDir());
    const QString written = EngineSandbox::readFile(config);
    EXPECT_TRUE(written.startsWith(QStringLiteral("logDir = ") + box.support() + QStringLiteral("/katago_logs\n")));
    EXPECT_TRUE(written.endsWith(QStringLiteral("\n\nhomeDataDir = ") + box.support()
                                 + QStringLiteral("/katago_home\n")));

    // A file still as written follows a changed template at the next creation ...
    const QString templatePath = box.runtime() + QStringLiteral("/quorvel_gtp.cfg");
    // Appends to the template in the runtime folder, leaving the written configuration alone, so a
    // change seen there must come from the next creation.
    box.writeFile(templatePath, EngineSandbox::readFile(templatePath).toUtf8() + "ponderingEnabled = false\n");
    runTask(createBundledEngine(box.places()));
    // The leading line break in the searched text makes sure the setting starts a line of its own.
    EXPECT_TRUE(EngineSandbox::readFile(config).contains(QStringLiteral("\nponderingEnabled = false\n")));
    // ... but one the user tuned is kept, until it is deleted.
    box.writeFile(config, "numSearchThreads = 2\n");
    runTask(createBundledEngine(box.places()));
    EXPECT_EQ(EngineSandbox::readFile(config), QStringLiteral("numSearchThreads = 2\n"));
    // Deleting the file is the way back from a tuned configuration: the next creation writes it
    // from the current template, including the line added above.
    QFile::remove(config);
    runTask(createBundledEngine(box.places()));
    EXPECT_TRUE(EngineSandbox::readFile(config).contains(QStringLiteral("\nponderingEnabled = false\n")));
}

TEST(EngineDiscovery, BundledRuntimeWithoutTemplateLeavesThePlayConfiguration)
{
    EngineSandbox box;
    // The false leaves the template out of the runtime. Creation still succeeds, writes no play
    // configuration and leaves an existing one untouched.
    box.layRuntime(false);
    const QString config = box.support() + QStringLiteral("/quorvel_gtp.cfg");
    runTask(createBundledEngine(box.places()));
    EXPECT_FALSE(QFileInfo::exists(config));
    box.writeFile(config, "from an older template\n");
    runTask(createBundledEngine(box.places()));
    EXPECT_EQ(EngineSandbox::readFile(config), QStringLiteral("from an older template\n"));
}

TEST(EngineDiscovery, InstalledEngineAndItsErrors)
{
    EngineSandbox box;
    const EnginePlaces places = box.places();
    const QString brew1 = box.brewPrefixes()[0];
    const QString brew2 = box.brewPrefixes()[1];
    // No engine anywhere: the places looked in are named, the bundled one by its folder on the
    // banner's line, each whole on the next.
    EXPECT_EQ(discoveryError(places),
              QStringLiteral("未找到 AI 引擎程序：katago_runtime 文件夹里没有 katago，也没有 Homebrew 装的 KataGo\n"
                             "找过的位置：%1/katago、%2/bin/katago、%3/bin/katago")
                  .arg(box.runtime(), brew1, brew2));

    // With a program in the second prefix the error moves on to the human model, so the steps are
    // reported one at a time: program, human model, then the main network.
    box.placeEngine(brew2 + QStringLiteral("/bin/katago"));
    const QString human = box.home() + QStringLiteral("/.katago/models/b18c384nbt-humanv0.bin.gz");
    EXPECT_EQ(discoveryError(places), QStringLiteral("未找到 human 模型：") + human);

    box.placeModel(human);
    const QString share = brew2 + QStringLiteral("/opt/katago/share/katago");
    // Three near misses that must not be taken for a network: a name without kata1, a wrong
    // ending, and a folder whose name would fit.
    box.placeModel(share + QStringLiteral("/other.bin.gz"));
    box.placeModel(share + QStringLiteral("/kata1-net.txt"));
    QDir().mkpath(share + QStringLiteral("/a-kata1-folder.bin.gz"));
    EXPECT_EQ(discoveryError(places), QStringLiteral("未找到 AI 引擎模型文件"));

    // The Homebrew networks are taken in name order, whatever the folder listing says.
    box.placeModel(share + QStringLiteral("/z-kata1-b.bin.gz"));
    // Laid down second but first by name, so a choice by order of creation would pick the other
    // one.
    box.placeModel(share + QStringLiteral("/b-kata1-a.bin.gz"));
    auto engine = runTask(createBundledEngine(places));
    EXPECT_EQ(local(engine).enginePath(), brew2 + QStringLiteral("/bin/katago"));
    EXPECT_EQ(local(engine).modelPath(), share + QStringLiteral("/b-kata1-a.bin.gz"));
    EXPECT_EQ(local(engine).humanModelPath(), human);
    // An installed engine keeps its configurations in .katago below the home folder, where the
    // bundled one uses the support folder.
    EXPECT_EQ(local(engine).configPath(), box.home() + QStringLiteral("/.katago/quorvel_gtp.cfg"));
    EXPECT_EQ(local(engine).analysisConfigPath(), box.home() + QStringLiteral("/.katago/quorvel_analysis.cfg"));

    // The first prefix wins for the program; the home network wins over Homebrew's.
    box.placeEngine(brew1 + QStringLiteral("/bin/katago"));
    box.placeModel(box.home() + QStringLiteral("/.katago/models/normal.bin.gz"));
    // The assignment destroys the previous engine, which is why local() is called again for each
    // check and no reference is kept.
    engine = runTask(createBundledEngine(places));
    EXPECT_EQ(local(engine).enginePath(), brew1 + QStringLiteral("/bin/katago"));
    EXPECT_EQ(local(engine).modelPath(), box.home() + QStringLiteral("/.katago/models/normal.bin.gz"));
}

}  // namespace
