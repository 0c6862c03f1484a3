// Services are handed what they need of the engine; they never include it (built only by the layer test, which expects it to fail).
#include "engine/go_engine.h"
