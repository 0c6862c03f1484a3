#pragma once
// The one data folder (home + "/.quorvel") in which the application keeps its small files.

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

// The data folder could not be created; the message is for the user.
class DataFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AppPaths {
public:
    AppPaths() = delete;

    // Created with mode 0700 on first use and cached; a failure throws DataFolderError and caches nothing.
    static QCoro::Task<QString> dataDir();
    // dataDir() for callers that cannot wait (the start, before the event loop runs).
    static QString dataDirNow();
    // The data folder + "/" + name; the file is neither created nor checked.
    static QCoro::Task<QString> file(QString name);

    // HOME, or the account's home folder when HOME is unset or empty.
    static QString homeFolder();
};
