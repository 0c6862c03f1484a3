// A core file may not see the interface (built only by the layer test, which expects it to fail).
#include "ui/kit/theme.h"
