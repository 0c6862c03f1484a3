#include "toolkit/navigator_key.h"

#include "toolkit/root_navigator.h"

namespace toolkit {

RootNavigator *NavigatorKey::currentState() const
{
    return state_.data();
}

}  // namespace toolkit
