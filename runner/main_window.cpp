#include "main_window.h"

#include "file_channel.h"
#include "media_module.h"
#include "qt_dialog_backend.h"
#include "sound_channel.h"
#include "window_geometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace runner {

MainWindow::MainWindow(toolkit::BinaryMessenger *messenger, QWidget *parent)
    : QWidget(parent), content_(new QWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setMinimumSize(kMinimumContentSize);
    placeOnScreen();
    setWindowTitle(kWindowTitle);
    auto media = std::make_shared<MediaModule>(mediaModulePath(QCoreApplication::applicationDirPath()));
    new SoundChannel(messenger, deferredAudio(media), deferredSpeech(media), this);
    FileChannel::install(messenger, std::make_shared<QtDialogBackend>(this));
}

void MainWindow::placeOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Before the window manager has framed the window its title bar is unknown (0); see event().
    placedTitleBarHeight_ = frameGeometry().height() - height();
    const WindowPlacement placement =
        placeWindow(screen ? std::optional(screen->availableGeometry()) : std::nullopt, placedTitleBarHeight_);
    // Only what changes: the window system answers every resize and move of a shown window
    // with a new frame, and the whole window would paint twice at its start.
    if (placement.contentSize != size())
        resize(placement.contentSize);
    if (placement.frameTopLeft && *placement.frameTopLeft != frameGeometry().topLeft())
        move(*placement.frameTopLeft);
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Once, when the frame is first known: place again if its title bar changes the sums. Some
    // window systems know the frame when the window is shown, before its first frame, which is
    // then painted once, at the final size; others only by the first paint.
    if (!framed_ && (event->type() == QEvent::Show || event->type() == QEvent::Paint)) {
        const bool titleBarChanged = frameGeometry().height() - height() != placedTitleBarHeight_;
        framed_ = titleBarChanged || event->type() == QEvent::Paint;
        if (titleBarChanged)
            placeOnScreen();
    }
    return handled;
}

}  // namespace runner
