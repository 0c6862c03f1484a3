#pragma once
// What the host asks of the application as a whole; it holds no state.

class QApplication;

namespace runner {

class AppDelegate {
public:
    // Before the application object exists: Qt Multimedia's default back end here cannot even
    // decode WAV, so the FFmpeg one is chosen unless the environment already names one.
    static void prepareEnvironment();
    // Closing the main window quits; nothing is saved or stopped by the host on the way out.
    static void configure(QApplication &app);
};

}  // namespace runner
