#pragma once
// A white rounded card with a faint border around its content (the left column's cards).

#include <QWidget>

class CardFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};
