// The web module is apart from the App library: the library needs no part of Qt WebEngine, finds
// the module beside itself, and tells a missing or broken module apart.

#include "support/file_copies.h"
#include "ui/kit/web_module.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(WebModule, TheAppLibraryNeedsNoWebEngineAndFindsTheModuleBesideItself)
{
    QProcess ldd;
    ldd.start("ldd", {QStringLiteral(QUORVEL_APP_LIBRARY)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString needed = QString::fromUtf8(ldd.readAllStandardOutput());
    ASSERT_TRUE(needed.contains("libQt6Widgets")) << needed.toStdString();
    EXPECT_FALSE(needed.contains("WebEngine")) << needed.toStdString();

    EXPECT_EQ(web_module::defaultPath(), QStringLiteral(QUORVEL_WEB_MODULE));
}

TEST(WebModule, AMissingOrBrokenModuleIsToldInThePlayersWords)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath("libWebView.so");
    ASSERT_TRUE(testsupport::writeCutCopy(QUORVEL_WEB_MODULE, cut, 4096 + 512));  // headers intact, the segments gone

    struct Case {
        const char *name;
        QString path;
        const char *problem;
    };
    const Case cases[] = {
        {"missing", dir.filePath("none/libWebView.so"), "找不到网页组件"},
        {"cut short", cut, "网页组件已损坏："},
        {"another library", QStringLiteral(QUORVEL_TOOLKIT), "网页组件缺少入口函数"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const web_module::Module module = web_module::load(c.path);
        EXPECT_EQ(module.create, nullptr);
        EXPECT_TRUE(module.problem.startsWith(QString::fromUtf8(c.problem))) << module.problem.toStdString();
    }
}

}  // namespace
