/*
 * Picks the engine by whether the runtime folder holds a katago file. Without one, the coroutine
 * hands over to LocalKataGoEngine::createDefault; with one, it makes the working folders,
 * refreshes the play configuration from the template and builds the engine on the bundled program
 * and models.
 */
#include "engine/engine_bootstrap.h"

#include "engine/engine_config.h"
#include "engine/local_katago_engine.h"

#include <QFileInfo>

QCoro::Task<std::unique_ptr<GoEngine>> createBundledEngine(EnginePlaces places)
{
    const QString runtime = places.runtimeFolder();
    const QString program = runtime + QStringLiteral("/katago");
    if (!QFileInfo(program).isFile())
        co_return co_await LocalKataGoEngine::createDefault(std::move(places));

    // Copied out because places is moved into the engine at the end, while this path is still
    // needed for the files below.
    const QString support = places.support;
    makeFolder(support);
    makeFolder(support + QStringLiteral("/katago_logs"));
    makeFolder(support + QStringLiteral("/katago_home"));
    const QString configPath = support + QStringLiteral("/quorvel_gtp.cfg");
    // Without this template no configuration is written here, and the engine gets configPath as it
    // stands.
    const QString templatePath = runtime + QStringLiteral("/quorvel_gtp.cfg");
    // The bundled template is applied at every engine creation, so an update of it takes effect,
    // unless the user has tuned the file it made.
    if (QFileInfo::exists(templatePath))
        writeOwnConfig(configPath, bundlePlayConfigText(readTextFile(templatePath), support));

    co_return std::make_unique<LocalKataGoEngine>(program, runtime + QStringLiteral("/models/normal.bin.gz"),
                                                  runtime + QStringLiteral("/models/human.bin.gz"), configPath,
                                                  support + QStringLiteral("/quorvel_analysis.cfg"), std::move(places));
}
