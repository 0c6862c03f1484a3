#pragma once
// A process-wide handle on a root navigator: code without a widget at hand (a toast, a service)
// reaches the navigator through it. The navigator attaches itself; the key never owns it.

#include <QPointer>

namespace toolkit {

class RootNavigator;

class NavigatorKey {
public:
    // The attached navigator, or null before one exists and after it is gone.
    RootNavigator *currentState() const;

private:
    friend class RootNavigator;
    QPointer<RootNavigator> state_;
};

// The application's key: its frame attaches the root navigator; the toast and the dialogs opened
// without a widget at hand reach that navigator through it.
extern NavigatorKey rootNavigatorKey;

}  // namespace toolkit
