#pragma once
// Small preference files in the data folder, one text value each (e.g. "stone_labels").

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace preference_file {

// The file's whole text; none when it is absent or cannot be read.
QCoro::Task<std::optional<QString>> read(QString name);
// Replaces the file's text atomically; throws std::runtime_error with the reason when it cannot.
QCoro::Task<> write(QString name, QString text);

}  // namespace preference_file
