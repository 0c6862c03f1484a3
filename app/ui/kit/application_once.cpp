/*
 * The first call for a name sets a dynamic property on the QApplication and answers true; later
 * calls find the property and answer false.
 */
#include "ui/kit/application_once.h"

#include <QByteArray>

namespace application_once {

bool firstTime(const char *what)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    const QByteArray mark = QByteArrayLiteral("applicationOnce:") + what;
    if (app->property(mark.constData()).toBool())
        return false;
    app->setProperty(mark.constData(), true);
    return true;
}

}  // namespace application_once
