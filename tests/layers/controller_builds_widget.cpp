// The highest layer below the ui, which links every one under it, does not see Qt Widgets either,
// nor the toolkit's widget part (built only by the layer test, which expects it to fail).
#include <QWidget>

#include "toolkit/root_navigator.h"
