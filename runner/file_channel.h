#pragma once
// The host side of "quorvel/file" (toolkit/host_channels.h): the save and open choosers for game
// records. The handler holds only the dialog back end, so it keeps answering for as long as the
// messenger lives.

#include "dialog_backend.h"

#include "toolkit/binary_messenger.h"

#include <memory>

namespace runner {

namespace FileChannel {
inline const QString kDefaultSaveName = QStringLiteral("对局.sgf");

void install(toolkit::BinaryMessenger *messenger, const std::shared_ptr<DialogBackend> &dialogs);
}  // namespace FileChannel

}  // namespace runner
