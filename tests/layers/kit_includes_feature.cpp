// The shared ui kit may not include a feature folder (built only by the layer test, which expects it to fail).
#include "ui/game/game_page.h"
