/*
 * Builds the command that starts the engine, going through arch only when the caller reports a
 * translated application.
 */
#include "engine/engine_launch.h"

QCoro::Task<bool> isRosettaTranslated()
{
    co_return false;
}

EngineLaunch engineLaunch(const QString &executable, const QStringList &arguments, bool translated)
{
    if (!translated)
        return {executable, arguments};
    return {QStringLiteral("/usr/bin/arch"), QStringList{QStringLiteral("-arm64"), executable} + arguments};
}
