#pragma once
// The one-line strip under the header: icon, text (at most two lines), the product's web address
// when the screen is idle and it fits, and for a backend notice a close button. A notice is a stop
// of Tab in two parts, as two buttons would be: the notice itself (Enter or Space opens it) and its
// ✕ (closes it), each ringed while the keyboard is on it.

#include "controller/status_banner_model.h"

#include <QFont>
#include <QWidget>

#include <functional>

// The widest rank slot followed by " · 你执白 · AI 先手": the longest idle text the banner shows,
// measured by the fit test of the web address.
QString worstBannerText(const QFont &font);

class StatusBanner : public QWidget {
    Q_OBJECT
public:
    explicit StatusBanner(QWidget *parent = nullptr);

    // Shows `look`; a notice id that differs from the last one slides the banner in.
    void setLook(const BannerLook &look, int noticeId = -1);
    const BannerLook &look() const { return look_; }
    // The web address is on the banner now.
    bool showsAddress() const;

    std::function<void()> onNoticeTap;
    std::function<void()> onNoticeClose;

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    // The product's web address as the banner prints it.
    static QString address();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Where the keyboard is on a notice: the notice itself, or its ✕.
    enum class Part { notice, close };
    void placeRing();
    void pressPart();

    double sideMargin() const { return width() >= 700 ? 20 : 8; }
    QRectF closeRect() const;
    QFont textFont() const;
    QFont addressFont() const;
    int textLines(double textWidth) const;

    BannerLook look_;
    int noticeId_ = -1;
    Part part_ = Part::notice;
    double slide_ = 1;  // 0..1 of the notice's entrance
};
