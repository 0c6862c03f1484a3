/*
 * Defines the navigator key that the header declares extern, exactly once.
 */
#include "app_globals.h"

toolkit::NavigatorKey rootNavigatorKey;
