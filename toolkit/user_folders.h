#pragma once
// The user's home folder and private folders, as the engine's files and the data folder use them.

#include <QString>

namespace toolkit {

// HOME, or the account's home folder when HOME is unset or empty.
QString userHome();

// Creates a folder with its missing parents and makes it private to the user (mode 0700; a link
// to a folder is used as it is); whether it exists afterwards.
bool makePrivateFolder(const QString &path);

}  // namespace toolkit
