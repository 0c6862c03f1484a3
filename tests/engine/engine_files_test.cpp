// The engine's files in the support folder under faults: a link, a FIFO or a device in the place
// of a configuration, a transcript, the record of what was written or the ready marker is neither
// read nor written through and holds nothing up; a configuration the user edited survives a
// cleared engine cache, and a full disk never leaves a configuration empty.
#include "engine/engine_bootstrap.h"
#include "engine/engine_file_failure.h"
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

#include <functional>
#include <optional>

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
                // The banner's line names the file and says what to do; the whole path follows.
                ASSERT_TRUE(failure);
                const QString banner = failure->section('\n', 0, 0);
                EXPECT_TRUE(banner.contains(QString(" ") + place.name + " ")) << qPrintable(*failure);
                EXPECT_TRUE(banner.contains("请删除")) << qPrintable(*failure);
                EXPECT_TRUE(failure->section('\n', 1).startsWith("位置：" + path)) << qPrintable(*failure);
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

    // A changed template meets a full disk: the engine starts on the configuration there, and the
    // player is told it was not brought up to date; nothing is emptied.
    const QString templatePath = box.runtime() + "/quorvel_gtp.cfg";
    box.writeFile(templatePath, EngineSandbox::readFile(templatePath).toUtf8() + "ponderingEnabled = false\n");
    QStringList notes;
    QObject context;
    QObject::connect(&EngineFileNotes::instance(), &EngineFileNotes::noted, &context,
                     [&](const QString &note) { notes.append(note); });
    {
        const testsupport::FileSizeLimit full(64);
        EXPECT_EQ(startFailure(box), std::nullopt);
    }
    EXPECT_EQ(notes, QStringList{"AI 引擎的设置文件 quorvel_gtp.cfg 没能更新到新版（磁盘已满），这次沿用原来的设置；"
                                 "腾出磁盘空间后重启程序即可更新"});
    EXPECT_EQ(EngineSandbox::readFile(config), play);
    EXPECT_EQ(EngineSandbox::readFile(analysis), analysisBefore);
    EXPECT_EQ(QDir(box.support()).entryList({"*.cfg*"}, QDir::Files | QDir::Hidden),
              (QStringList{".written-quorvel_analysis.cfg", ".written-quorvel_gtp.cfg", "quorvel_analysis.cfg",
                           "quorvel_gtp.cfg"}));
    if (::geteuid() != 0) {
        // A read-only folder likewise (the superuser writes it all the same).
        notes.clear();
        ::chmod(QFile::encodeName(box.support()).constData(), 0500);
        EXPECT_EQ(startFailure(box), std::nullopt);
        ::chmod(QFile::encodeName(box.support()).constData(), 0700);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes[0].contains("（文件夹只读）")) << qPrintable(notes[0]);
        EXPECT_EQ(EngineSandbox::readFile(config), play);
    }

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

// What the player reads when the support folder cannot hold the engine's files: the file or folder
// by its name and what to do on the banner's line, the whole path after it.
TEST(EngineFiles, SupportFolderFailuresSayWhichFileAndWhatToDo)
{
    struct Case {
        const char *what;
        std::function<void(const EngineSandbox &)> damage;
        bool fullDisk;
        QString banner;
        QString where;  // below the support folder
    };
    const Case cases[] = {
        {"a file in the place of the engine's cache folder",
         [](const EngineSandbox &box) { box.writeFile(box.support() + "/katago_home", "x"); }, false,
         "AI 引擎的文件夹 katago_home 的位置上有一个同名的文件，请删除或移走它后重试", "/katago_home"},
        {"a folder in the place of the configuration",
         [](const EngineSandbox &box) { QDir().mkpath(box.support() + "/quorvel_gtp.cfg"); }, false,
         "AI 引擎的文件 quorvel_gtp.cfg 不是普通文件（可能是文件夹或管道），请删除或移走它后重试", "/quorvel_gtp.cfg"},
        {"a full disk at the first start", [](const EngineSandbox &) {}, true,
         "磁盘已满，无法写入 AI 引擎的文件 quorvel_gtp.cfg，请腾出磁盘空间后重试", "/quorvel_gtp.cfg（"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineSandbox box;
        box.layRuntime();
        ASSERT_TRUE(QDir().mkpath(box.support()));
        c.damage(box);
        std::optional<QString> failure;
        {
            std::optional<testsupport::FileSizeLimit> full;
            if (c.fullDisk)
                full.emplace(16);
            failure = startFailure(box);
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->section('\n', 0, 0), c.banner);
        EXPECT_TRUE(failure->section('\n', 1).startsWith("位置：" + box.support() + c.where)) << qPrintable(*failure);
    }
}
