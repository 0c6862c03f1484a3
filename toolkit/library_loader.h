#pragma once
// Loading a shared library the process does not link, by absolute path, for the life of the
// process: its ELF headers are looked at first (a file cut short would otherwise die of a bus error
// at the first touch), then it is loaded and one symbol is resolved. The host loads the App library
// this way, and the App library its web module.

#include <QString>

namespace toolkit {

struct LoadedSymbol {
    enum class Problem {
        none,
        missing,     // no file at the path
        damaged,     // the file cannot be a loadable library (detail: why)
        unloadable,  // the dynamic loader refused it (detail: its message)
        noSymbol,    // loaded, but the symbol is not in it
    };
    void *address = nullptr;  // set exactly when problem is none
    Problem problem = Problem::none;
    QString detail;
};

LoadedSymbol loadLibrarySymbol(const QString &path, const char *symbol);

// The path of `fileName` in the folder of the loaded library that holds `address` (a function of
// it); the bare file name when the address is in no loaded file.
QString besideLibraryOf(const void *address, const QString &fileName);

}  // namespace toolkit
