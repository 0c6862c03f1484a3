#pragma once
// The file choosers behind the file channel. Each call shows its own dialog, opening in `folder`
// (the user's documents when it is empty or gone); the task ends when the dialog closes, with the
// chosen path or nothing.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace runner {

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString suggestedName, QString folder) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(QString folder) = 0;
};

}  // namespace runner
