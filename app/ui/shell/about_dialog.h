#pragma once
// The about dialog: the product, its version, the support contact, the open-source components and
// the way to their licences.

#include <QWidget>

class AboutDialog : public QWidget {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    // As tall as its content (it scrolls when the window is lower).
    QSize sizeHint() const override { return {480, QWidget::sizeHint().height()}; }
};

// Opens the dialog over `screen` (a tap outside closes it) and returns at once.
void showAboutQuorvel(QWidget *screen);

// The product logo: a rounded green square with a black and a white stone.
QPixmap quorvelLogo(int side);
