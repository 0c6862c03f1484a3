/*
 * Defines the global key; currentState() reads a QPointer, so a destroyed navigator needs no
 * detach step.
 */
#include "toolkit/navigator_key.h"

#include "toolkit/root_navigator.h"

namespace toolkit {

NavigatorKey rootNavigatorKey;

RootNavigator *NavigatorKey::currentState() const
{
    return state_.data();
}

}  // namespace toolkit
