#pragma once
// Finding and loading the App library, which the host does not link: it sits in the lib folder
// beside the executable's bin folder and is loaded by absolute path.

#include "toolkit/entry.h"

#include <QString>

namespace runner {

QString appLibraryPath(const QString &executableDir);

struct AppEntry {
    toolkit::EntryFunction function = nullptr;
    QString error;  // why there is no function, for the user
};

// Loads the library for the life of the process and resolves its entry point.
AppEntry loadAppEntry(const QString &libraryPath);

}  // namespace runner
