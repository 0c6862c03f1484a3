#include "app_delegate.h"

#include <QApplication>

namespace runner {

void AppDelegate::prepareEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

void AppDelegate::configure(QApplication &app)
{
    app.setQuitOnLastWindowClosed(true);
}

}  // namespace runner
