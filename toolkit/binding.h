#pragma once
// The App library's binding to its host, set once by the library's entry point from the host
// context; code inside the library reaches the host's channels through it.

#include "toolkit/entry.h"

namespace toolkit {

// Called by the entry point before anything else; later calls replace the binding (tests).
void initBinding(const HostContext &context);

// Null until initBinding has run.
BinaryMessenger *defaultMessenger();

}  // namespace toolkit
