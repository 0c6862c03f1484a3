/*
 * Writes different texts as config.json and checks the backend address, site address and speaker
 * that AppConfig then gives. Each test works in its own TempHome, so the real settings are not
 * touched. The loaded values belong to the process, not to a home: resetForTesting() has to come
 * before the load() whose result is checked.
 */
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using testsupport::runTask;
using testsupport::TempHome;

namespace {

// The file is closed, and so flushed, when the helper returns, before load() reads it. A failed
// ASSERT leaves only this helper, not the test that called it.
void writeConfig(const QByteArray &text)
{
    const QString dir = runTask(AppPaths::dataDir());
    QFile file(dir + "/config.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

TEST(AppConfig, ReadsNonEmptyTextsAndFallsBackForEverythingElse)
{
    TempHome home;
    struct Case {
        const char *config;  // nullptr: no file
        QString backend, site, speaker;
    };
    const QString defBackend = AppConfig::defaultBackendUrl();
    const QString defSite = AppConfig::defaultSiteUrl();
    const QString defSpeaker = "zh_female_cancan_uranus_bigtts";
    const Case cases[] = {
        {nullptr, defBackend, defSite, defSpeaker},
        {R"({"backend_url":"http://127.0.0.1:5000","site_url":"https://s.example/","volc_tts_speaker":"v1"})",
         "http://127.0.0.1:5000", "https://s.example/", "v1"},
        // One trailing "/" of the backend address is dropped (it would double every path's slash).
        {R"({"backend_url":"https://b.example/"})", "https://b.example", defSite, defSpeaker},
        {R"({"backend_url":"","site_url":5,"volc_tts_speaker":null})", defBackend, defSite, defSpeaker},
        {"{not json", defBackend, defSite, defSpeaker},
        {R"(["backend_url"])", defBackend, defSite, defSpeaker},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(no file)");
        QFile::remove(runTask(AppPaths::file("config.json")));
        if (c.config)
            writeConfig(c.config);
        // Without the reset, load() would keep the values of the first case, as
        // LoadsOncePerProcess shows.
        AppConfig::resetForTesting();
        runTask(AppConfig::load());
        EXPECT_EQ(AppConfig::backendUrl(), c.backend);
        EXPECT_EQ(AppConfig::siteUrl(), c.site);
        EXPECT_EQ(AppConfig::volcTtsSpeaker(), c.speaker);
    }
    // The cases above compare the default only with itself, so its form is checked here: a "/" at
    // its end would double the slash of every path.
    EXPECT_TRUE(defBackend.startsWith("https://"));
    EXPECT_FALSE(defBackend.endsWith("/"));
}

TEST(AppConfig, LoadsOncePerProcess)
{
    TempHome home;
    AppConfig::resetForTesting();
    writeConfig(R"({"backend_url":"https://first.example"})");
    runTask(AppConfig::load());
    writeConfig(R"({"backend_url":"https://second.example"})");
    runTask(AppConfig::load());
    EXPECT_EQ(AppConfig::backendUrl(), "https://first.example");

    // A failed load is not retried either.
    AppConfig::resetForTesting();
    writeConfig("{broken");
    runTask(AppConfig::load());
    writeConfig(R"({"backend_url":"https://second.example"})");
    runTask(AppConfig::load());
    EXPECT_EQ(AppConfig::backendUrl(), AppConfig::defaultBackendUrl());
}
