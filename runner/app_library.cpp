/*
 * Builds the App library's path from the executable's folder and turns the loader's outcome into
 * either an entry function or a message for the user, so a caller need only test the function for
 * null.
 */
#include "app_library.h"

#include "toolkit/library_loader.h"

#include <QDir>

namespace runner {

QString appLibraryPath(const QString &executableDir)
{
    // The ".." is folded as text: /opt/q/bin gives /opt/q/lib/libApp.so, the form error messages
    // show.
    return QDir::cleanPath(QDir(executableDir).absoluteFilePath(QStringLiteral("../lib/libApp.so")));
}

AppEntry loadAppEntry(const QString &libraryPath)
{
    const toolkit::LoadedSymbol entry = toolkit::loadLibrarySymbol(libraryPath, toolkit::kEntrySymbol);
    using Problem = toolkit::LoadedSymbol::Problem;
    switch (entry.problem) {
    case Problem::none:
        return {reinterpret_cast<toolkit::EntryFunction>(entry.address), {}};
    case Problem::missing:
        return {nullptr, QStringLiteral("找不到应用库 %1").arg(libraryPath)};
    case Problem::damaged:
        return {nullptr, QStringLiteral("应用库 %1 已损坏：%2").arg(libraryPath, entry.detail)};
    case Problem::unloadable:
        return {nullptr, QStringLiteral("无法加载应用库 %1：%2").arg(libraryPath, entry.detail)};
    case Problem::noSymbol:
        // Leaves the switch for the return below it, which also catches a value outside the enum.
        break;
    }
    return {nullptr,
            QStringLiteral("应用库 %1 缺少入口函数 %2").arg(libraryPath, QString::fromLatin1(toolkit::kEntrySymbol))};
}

}  // namespace runner
