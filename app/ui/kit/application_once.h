#pragma once
// What is done once for the running application (an event filter on every control, the look): the
// mark that it is done is a property of the application object itself, so it lives and goes with
// the application it describes, and no variable of the process keeps it.

#include <QApplication>

namespace application_once {

// True the first time `what` is asked for the running application, false after that and while
// there is no QApplication.
bool firstTime(const char *what);

// Installs a new `Filter` (made with the application as its parent, so that it lives as long as
// the application) as the application's event filter, the first time `what` is asked; answers it
// then, and null after that and while there is no QApplication.
template <typename Filter>
Filter *installFilter(const char *what)
{
    if (!firstTime(what))
        return nullptr;
    auto *filter = new Filter(qApp);
    qApp->installEventFilter(filter);
    return filter;
}

}  // namespace application_once
