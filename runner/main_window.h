#pragma once
// The one main window: its content widget is where the App library builds its interface, and it
// serves the two channels through which the library reaches sound, speech and file choosers.

#include <QWidget>

namespace toolkit {
class BinaryMessenger;
}

namespace runner {

inline const QString kWindowTitle = QStringLiteral("栖岚围棋 · Quorvel");

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(toolkit::BinaryMessenger *messenger, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }

protected:
    bool event(QEvent *event) override;

private:
    void placeOnScreen();

    // Set before content_ is made: its construction already sends this window events (event()).
    int placedTitleBarHeight_ = 0;
    bool framed_ = false;
    QWidget *content_;
};

}  // namespace runner
