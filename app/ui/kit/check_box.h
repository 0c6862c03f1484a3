#pragma once
// The application's check box, without a text of its own: a rounded square, outlined when clear,
// filled with the product green and a white tick when checked, dimmed when disabled.

#include <QCheckBox>

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &) const override { return true; }

private:
    static constexpr int kSide = 18;
};
