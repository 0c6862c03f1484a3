#pragma once
// Finding the engine to start: the bundled runtime or the Homebrew installation.

#include "engine/engine_places.h"
#include "engine/go_engine.h"

#include <memory>

// The engine for the next start: the runtime bundled beside the application when it holds the
// engine program, else the engine installed with Homebrew. Fails with the installed engine's
// discovery errors, or when a folder or the play configuration cannot be made (a play
// configuration there that cannot be brought up to date stays, and EngineFileNotes says so).
QCoro::Task<std::unique_ptr<GoEngine>> createBundledEngine(EnginePlaces places = EnginePlaces::system());
