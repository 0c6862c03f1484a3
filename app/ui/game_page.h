#pragma once
// The game screen, home of the root navigator. For now it shows the application's title.

#include <QWidget>

class GamePage : public QWidget {
    Q_OBJECT
public:
    explicit GamePage(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
