#include "app_delegate.h"

#include <QApplication>

namespace runner {

void AppDelegate::prepareEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The web module (loaded long after start) renders through Qt WebEngine, which needs OpenGL
    // contexts shared from the moment the application object exists; without them it crashes.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void AppDelegate::configure(QApplication &app)
{
    app.setQuitOnLastWindowClosed(true);
    // Names the application-support folder (~/.local/share/Quorvel) whatever the binary is called.
    app.setApplicationName(QStringLiteral("Quorvel"));
}

}  // namespace runner
