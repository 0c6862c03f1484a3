#include "app_delegate.h"

#include <QApplication>

namespace runner {

void AppDelegate::prepareEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Not the shared OpenGL contexts Qt WebEngine needs: asked for here, Qt would make the global
    // context at once and load the machine's OpenGL driver (under Xvfb 60 MB of the 125 MB at the
    // first frame). The web module's loader sets them up before the first web page instead.
}

void AppDelegate::configure(QApplication &app)
{
    app.setQuitOnLastWindowClosed(true);
    // Names the application-support folder (~/.local/share/Quorvel) whatever the binary is called.
    app.setApplicationName(QStringLiteral("Quorvel"));
}

}  // namespace runner
