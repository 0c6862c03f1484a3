#pragma once
// The folder each kind of file chooser last took a file from, kept in the data folder so that
// the next chooser opens there, after a restart too.

#include <QCoro/QCoroTask>
#include <QString>

namespace last_folder {

enum class Kind { games, pictures };

// The remembered folder; empty when there is none (or it cannot be read).
QCoro::Task<QString> read(Kind kind);
// Remembers the folder of `chosenFile`. Never fails: a folder that cannot be written down is
// printed and forgotten.
QCoro::Task<> remember(Kind kind, QString chosenFile);

}  // namespace last_folder
