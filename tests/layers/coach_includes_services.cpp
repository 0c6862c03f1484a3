// The coach builds on the engine's records alone, never on services (built only by the layer test, which expects it to fail).
#include "services/config/app_paths.h"
