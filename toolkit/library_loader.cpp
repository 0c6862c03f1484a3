/*
 * Runs the checks in a fixed order, existence, then headers, then load, then symbol, and returns
 * at the first failure with its own Problem, so the dynamic loader gets only a file whose headers
 * passed.
 */
#include "toolkit/library_loader.h"

#include "toolkit/elf_check.h"

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace toolkit {

LoadedSymbol loadLibrarySymbol(const QString &path, const char *symbol)
{
    using Problem = LoadedSymbol::Problem;
    if (!QFileInfo::exists(path))
        return {nullptr, Problem::missing, {}};
    if (const std::optional<QString> problem = elfFileProblem(path))
        return {nullptr, Problem::damaged, *problem};
    // QLibrary's destructor does not unload, so the returned address outlives this local object.
    QLibrary library(path);  // never unloaded: code of it may run until the process ends
    if (!library.load())
        return {nullptr, Problem::unloadable, library.errorString()};
    if (QFunctionPointer address = library.resolve(symbol))
        return {reinterpret_cast<void *>(address), Problem::none, {}};
    return {nullptr, Problem::noSymbol, {}};
}

QString besideLibraryOf(const void *address, const QString &fileName)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return fileName;
    // With the library at /opt/a/libx.so, "y.so" becomes /opt/a/y.so.
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/') + fileName;
}

}  // namespace toolkit
