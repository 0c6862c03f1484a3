#pragma once
// The licence page the about dialog opens: every registered licence (the toolkit's list) in the
// dialog family's frame, with the product logo in its title row.

#include <QWidget>

class LicenceDialog : public QWidget {
    Q_OBJECT
public:
    explicit LicenceDialog(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {640, 560}; }
};

// Opens the page over `screen` (a tap outside closes it) and returns at once.
void showLicences(QWidget *screen);
