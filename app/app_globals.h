#pragma once
// Process-wide globals of the application library.

#include "toolkit/navigator_key.h"

// The root navigator's key: installed by the application frame, read by the toast and dialogs.
extern toolkit::NavigatorKey rootNavigatorKey;
