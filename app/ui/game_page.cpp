/*
 * Builds a centred title label and fills the page behind it with one flat colour.
 */
#include "ui/game_page.h"

#include "services/app_version.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

GamePage::GamePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gamePage"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QString::fromUtf8(app_version::kTitle), this);
    title->setObjectName(QStringLiteral("gamePageTitle"));
    title->setAlignment(Qt::AlignCenter);
    // The label's font and palette are read-only from outside, so each is copied, changed and set
    // back.
    QFont font = title->font();
    font.setPixelSize(32);
    font.setBold(true);
    title->setFont(font);
    QPalette palette = title->palette();
    // WindowText is the palette role a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, QColor::fromRgba(theme::kAccentGreen));
    title->setPalette(palette);
    layout->addWidget(title);
}

void GamePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(theme::kPageBackground));
}
