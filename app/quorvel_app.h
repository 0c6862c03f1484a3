#pragma once
// The application object: builds the application frame, the root navigator keyed by
// rootNavigatorKey (toolkit/navigator_key.h) with the game page as its home, under the application's
// title, theme and locale.

#include "services/config/app_version.h"

class QWidget;

namespace toolkit {
class RootNavigator;
}

class QuorvelApp {
public:
    static constexpr const char *kTitle = app_version::kTitle;

    // The frame; the first build also applies the process-wide look and the zh_CN locale.
    toolkit::RootNavigator *build(QWidget *parent = nullptr) const;
};

// Makes the app's frame the whole content of `content` and titles its window.
void runApp(const QuorvelApp &app, QWidget *content);
