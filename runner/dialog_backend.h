#pragma once
// The file choosers behind the file channel. Each call shows its own dialog; the task ends when
// the dialog closes, with the chosen path or nothing.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace runner {

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString suggestedName) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile() = 0;
};

}  // namespace runner
