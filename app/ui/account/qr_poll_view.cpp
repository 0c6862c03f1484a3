/*
 * Encodes a text once as a QR code and shows it in a fixed box with a caption below. The view
 * keeps no session and no timer: expiry is fixed at construction, so the owner makes a new view
 * when it changes. The inner box paints the code, and the refresh button only calls back to the
 * owner.
 */
#include "ui/account/qr_poll_view.h"
#include "ui/kit/theme.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The box with the code; the expired offer lies over it as child widgets.
class QrPollView::CodeBox : public QWidget {
public:
    CodeBox(QrMatrix matrix, bool expired, QWidget *parent)
        : QWidget(parent), matrix_(std::move(matrix)), expired_(expired)
    {
        setFixedSize(200, 200);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::color(theme::Role::border), 1));
        p.setBrush(theme::color(theme::Role::surface));
        // The half pixel inset puts the 1 wide line wholly inside: it runs from 0.5 to 199.5 and
        // is not clipped at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // Set after the box is drawn, so only the code fades and not the ground or border.
        p.setOpacity(expired_ ? 0.15 : 1.0);
        paintQr(p, QRectF(10, 10, 180, 180), matrix_, theme::color(theme::Role::shadow));
    }

private:
    QrMatrix matrix_;
    bool expired_;
};

QrPollView::QrPollView(const QString &text, const QString &caption, bool expired, const std::function<void()> &refresh,
                       QWidget *parent)
    : QWidget(parent), text_(text), expired_(expired)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *box = new CodeBox(encodeQr(text), expired, this);
    box->setObjectName(QStringLiteral("qrCode"));
    column->addWidget(box, 0, Qt::AlignHCenter);
    if (expired) {
        auto *over = new QVBoxLayout(box);
        over->setAlignment(Qt::AlignCenter);
        over->setSpacing(10);
        QLabel *gone = kit::label(QStringLiteral("二维码已过期"), 14, theme::Role::mutedText);
        gone->setAlignment(Qt::AlignCenter);
        over->addWidget(gone);
        auto *again = new kit::ActionButton(QStringLiteral("刷新"), kit::ActionButton::Look::filled);
        again->setObjectName(QStringLiteral("qrRefresh"));
        again->setIcon(makeIcon(Icon::refresh, theme::Role::onAccent, 32, 4));
        again->setIconSize(QSize(16, 16));
        // The callback is copied for later clicks and may be empty; calling an empty std::function
        // would throw.
        connect(again, &QPushButton::clicked, this, [refresh] {
            if (refresh)
                refresh();
        });
        over->addWidget(again, 0, Qt::AlignHCenter);
    }
    QLabel *under = kit::label(caption, 13, theme::Role::mutedText);
    under->setObjectName(QStringLiteral("qrCaption"));
    under->setAlignment(Qt::AlignCenter);
    under->setWordWrap(true);
    column->addWidget(under);
}
