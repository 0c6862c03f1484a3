#pragma once
// An engine failure as the player reads it: the whole text (the tooltip, the chat, the toasts) and
// the short form the banner and the opponent card show.

#include "engine/engine_types.h"

#include <QString>

#include <optional>

// The banner's text for a failure: its first line, the reason first, files by their names (put first), at most 80
// characters. With the engine's facts it is worded from them: a process's exit by its last
// error line, a failed launch by what to do about it.
QString shortError(const QString &message, const std::optional<EngineFailure> &failure = std::nullopt);
// The whole text of an engine failure as the user reads it, without the exception's type name:
// the tooltip, the chat and the toasts.
QString fullError(const QString &message);
