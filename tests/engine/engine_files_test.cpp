// The engine's files in the support folder under faults: a link, a FIFO or a device in the place
// of a configuration, a transcript, the record of what was written or the ready marker is neither
// read nor written through and holds nothing up; a configuration the user edited survives a
// cleared engine cache, and a full disk never leaves a configuration empty.
#include "engine/engine_bootstrap.h"
#include "engine/local_katago_engine.h"
#include "engine_sandbox.h"
#include "file_checks.h"
#include "file_size_limit.h"
#include "run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::runTask;

namespace {

using testsupport::modeOf;

// Creates the bundled engine and starts it; the failure's message, or none.
std::optional<QString> startFailure(const EngineSandbox &box)
{
    try {
        std::unique_ptr<GoEngine> engine = runTask(createBundledEngine(box.places()), std::chrono::seconds(20));
        runTask(engine->start(), std::chrono::seconds(20));
        runTask(engine->stop(), std::chrono::seconds(20));
    } catch (const GoEngineException &error) {
        return error.message();
    }
    return std::nullopt;
}

}  // namespace

TEST(EngineFiles, NothingInTheSupportFolderIsReadOrWrittenThroughALinkOrASpecialFile)
{
    struct Place {
        const char *name;
        bool startsAnyway;  // the engine runs without it (no transcript, no marker, no record)
    };
    const Place places[] = {
        {"quorvel_gtp.cfg", false}, {"quorvel_analysis.cfg", false},    {"gtp_play.log", true},
        {"gtp_analysis.log", true}, {".written-quorvel_gtp.cfg", true}, {"katago_home/.engine_ready", true},
    };
    enum class Damage { linkOutside, linkToZero, fifo };
    for (const Place &place : places) {
        for (Damage damage : {Damage::linkOutside, Damage::linkToZero, Damage::fifo}) {
            SCOPED_TRACE(std::string(place.name) + " as damage " + std::to_string(int(damage)));
            EngineSandbox box;
            box.layRuntime();
            const QString path = box.support() + "/" + place.name;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            const QString outside = box.root() + "/outside.txt";
            box.writeFile(outside, "the user's own file\n");
            ::chmod(QFile::encodeName(outside).constData(), 0644);
            if (damage == Damage::linkOutside)
                ASSERT_TRUE(QFile::link(outside, path));
            else if (damage == Damage::linkToZero)
                ASSERT_TRUE(QFile::link("/dev/zero", path));
            else
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

            QElapsedTimer clock;
            clock.start();
            const std::optional<QString> failure = startFailure(box);
            EXPECT_LT(clock.elapsed(), 15000);
            if (place.startsAnyway) {
                EXPECT_FALSE(failure) << qPrintable(*failure);
            } else {
                ASSERT_TRUE(failure);
                EXPECT_TRUE(failure->contains(path)) << qPrintable(*failure);
            }
            EXPECT_EQ(EngineSandbox::readFile(outside), "the user's own file\n");
            EXPECT_EQ(modeOf(outside), 0644u);
            EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }));
        }
    }
}

namespace {

// The bundled runtime after a first start wrote both configurations.
class WrittenConfigurations : public testing::Test {
protected:
    void SetUp() override
    {
        box.layRuntime();
        ASSERT_EQ(startFailure(box), std::nullopt);
    }

    EngineSandbox box;
    const QString config = box.support() + "/quorvel_gtp.cfg";
    const QString analysis = box.support() + "/quorvel_analysis.cfg";
};

}  // namespace

TEST_F(WrittenConfigurations, AnEditedConfigurationSurvivesAClearedEngineCache)
{
    const QString tunedPlay = "# tuned by the player\n" + EngineSandbox::readFile(config);
    const QString tunedAnalysis = "# tuned too\n" + EngineSandbox::readFile(analysis);
    box.writeFile(config, tunedPlay.toUtf8());
    box.writeFile(analysis, tunedAnalysis.toUtf8());

    // Users clear KataGo's cache; what the program wrote is not recorded there.
    ASSERT_TRUE(QDir(box.support() + "/katago_home").removeRecursively());
    ASSERT_EQ(startFailure(box), std::nullopt);
    EXPECT_EQ(EngineSandbox::readFile(config), tunedPlay);
    EXPECT_EQ(EngineSandbox::readFile(analysis), tunedAnalysis);

    // A record an older version kept in the cache still tells the user's file from the program's.
    const QString record = box.support() + "/.written-quorvel_gtp.cfg";
    const QByteArray fingerprint = EngineSandbox::readFile(record).toUtf8();
    QFile::remove(record);
    box.writeFile(box.support() + "/katago_home/.written-quorvel_gtp.cfg", fingerprint);
    ASSERT_EQ(startFailure(box), std::nullopt);
    EXPECT_EQ(EngineSandbox::readFile(config), tunedPlay);
    // ... and moves beside the file, so the next clearing of the cache forgets nothing either.
    ASSERT_TRUE(QDir(box.support() + "/katago_home").removeRecursively());
    ASSERT_EQ(startFailure(box), std::nullopt);
    EXPECT_EQ(EngineSandbox::readFile(config), tunedPlay);
}

TEST_F(WrittenConfigurations, AFullSupportFolderKeepsThemAsTheyWere)
{
    const QString play = EngineSandbox::readFile(config);
    const QString analysisBefore = EngineSandbox::readFile(analysis);

    // A changed template meets a full disk: the start fails and says why; nothing is emptied.
    const QString templatePath = box.runtime() + "/quorvel_gtp.cfg";
    box.writeFile(templatePath, EngineSandbox::readFile(templatePath).toUtf8() + "ponderingEnabled = false\n");
    {
        const testsupport::FileSizeLimit full(64);
        const QString failure = engineFailureOf(createBundledEngine(box.places()));
        EXPECT_TRUE(failure.startsWith("Cannot write file, path = '" + config + "'")) << qPrintable(failure);
    }
    EXPECT_EQ(EngineSandbox::readFile(config), play);
    EXPECT_EQ(EngineSandbox::readFile(analysis), analysisBefore);
    EXPECT_EQ(QDir(box.support()).entryList({"*.cfg*"}, QDir::Files | QDir::Hidden),
              (QStringList{".written-quorvel_analysis.cfg", ".written-quorvel_gtp.cfg", "quorvel_analysis.cfg",
                           "quorvel_gtp.cfg"}));

    // With room again the next start takes the new template: the file is still the program's.
    ASSERT_EQ(startFailure(box), std::nullopt);
    EXPECT_TRUE(EngineSandbox::readFile(config).contains("\nponderingEnabled = false\n"));

    // An empty configuration, as an older version's failed write left it, is never the user's.
    box.writeFile(config, "");
    box.writeFile(analysis, "");
    ASSERT_EQ(startFailure(box), std::nullopt);
    EXPECT_TRUE(EngineSandbox::readFile(config).contains("\nponderingEnabled = false\n"));
    EXPECT_TRUE(EngineSandbox::readFile(analysis).contains("reportAnalysisWinratesAs = BLACK\n"));
}
