#pragma once
// The private folder for audio files handed to the host: <system temp>/quorvel-<uid>, readable by
// its user alone. Its name is predictable, so a folder found there is used only when it is a real
// folder (not a link) owned by this user; its mode is brought back to 0700.

#include <QString>

#include <stdexcept>

class TempFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace temp_folder {

// Creates the folder when missing; throws TempFolderError when it cannot be made or trusted.
QString path();

}  // namespace temp_folder
