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
    resize(placement.contentSize);
    if (placement.frameTopLeft)
        move(*placement.frameTopLeft);
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Once, when the frame is first known: place again if its title bar changes the sums.
    if (!framed_ && event->type() == QEvent::Paint) {
        framed_ = true;
        if (frameGeometry().height() - height() != placedTitleBarHeight_)
            placeOnScreen();
    }
    return handled;
}

}  // namespace runner
