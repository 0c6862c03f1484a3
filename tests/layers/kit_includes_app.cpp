// The shared ui kit may not see the application above it (built only by the layer test, which expects it to fail).
#include "quorvel_app.h"
