// No layer below the ui may make a widget (built only by the layer test, which expects it to fail):
// the engine does not see Qt Widgets.
#include <QPushButton>

QWidget *button()
{
    return new QPushButton;
}
