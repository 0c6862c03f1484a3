/*
 * Builds the about panel with its logo, version, contact and component texts, and shows it on the
 * root navigator. The logo is painted in code at the screen's pixel density, so no image file is
 * loaded for it. The panel is a plain QWidget rather than a QDialog: it is pushed as a route by
 * showAboutQuorvel and leaves through kit::closeDialog. The title and the buttons stay fixed while
 * the content between them goes into a scroll area.
 */
#include "ui/shell/about_dialog.h"

#include "services/config/app_version.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"
#include "ui/shell/licence_dialog.h"
#include "ui/shell/support_contact_line.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

#ifndef QUORVEL_SITE_URL
// Used only when the build defines no address of its own. A replacement must be a string literal
// too, because the macro is wrapped in QStringLiteral below.
#define QUORVEL_SITE_URL "https://www.quorvel.invalid"
#endif

namespace {

void drawStone(QPainter &painter, QPointF centre, qreal radius, bool black)
{
    // The gradient starts up and to the left of the centre, which makes the disc look lit from
    // there. For a radius of 10 the highlight lies 3.5 left and 3.5 up and the shading runs 13
    // outwards; the lower right rim is farther away than that, about 15, and keeps the end colour.
    QRadialGradient shade(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
    shade.setColorAt(0, black ? theme::color(theme::Role::secondaryText) : theme::color(theme::Role::onAccent));
    shade.setColorAt(1, black ? theme::color(theme::Role::stoneBlack) : theme::color(theme::Role::borderStrong));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(centre, radius, radius);
}

QWidget *package(const QString &name, const QString &description)
{
    // The label is rich text, so name and description are escaped or a < or & in them would be
    // read as markup. All three values go into one arg call, so a %2 inside a name is not taken
    // for a placeholder.
    auto *label = new QLabel(QStringLiteral("<b>%1</b>&nbsp;&nbsp;<span style='color:%2'>%3</span>")
                                 .arg(name.toHtmlEscaped(), theme::colorName(theme::Role::mutedText),
                                      description.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    return kit::bulletLine(label, theme::Role::accent);
}

// A line of text behind a small grey icon.
QWidget *iconLine(Icon icon, const QString &text)
{
    // Created without a parent; the layout that the line is added to supplies it. The two labels
    // become children of the line in the same way.
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = new QLabel;
    mark->setPixmap(iconPixmap(icon, theme::color(theme::Role::mutedText), 16));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

}  // namespace

QPixmap quorvelLogo(int side)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Allocated in device pixels but painted in logical ones: at a ratio of 1.5 a side of 52 gives
    // 78 x 78 pixels. The ratio has to be set before the painter is opened, so that the
    // coordinates below can stay in units of side.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
    painter.fillPath(square, theme::brandGradient(QRectF(0, 0, side, side)));
    // The black stone goes first because the white one overlaps it. For a side of 52 the centres
    // are at 20.8 and 32.24, about 16.2 apart, which is less than the two radii of 11.44 together.
    drawStone(painter, QPointF(side * 0.40, side * 0.40), side * 0.22, true);
    drawStone(painter, QPointF(side * 0.62, side * 0.62), side * 0.22, false);
    return pixmap;
}

AboutDialog::AboutDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 14);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *logo = new QLabel(this);
    logo->setPixmap(quorvelLogo(52));
    titleRow->addWidget(logo, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *name = new QLabel(QStringLiteral("栖岚围棋 · Quorvel"), this);
    name->setObjectName(QStringLiteral("aboutName"));
    name->setWordWrap(true);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    nameFont.setBold(true);
    name->setFont(nameFont);
    titles->addWidget(name);
    auto *version = kit::note(QStringLiteral("v%1（build %2）")
                                  .arg(QString::fromLatin1(app_version::kVersion))
                                  .arg(app_version::kBuild),
                              this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    titles->addWidget(version);
    titleRow->addLayout(titles, 1);
    layout->addLayout(titleRow);

    // The sections are collected in a widget of their own, so that they scroll as a whole while
    // the title row above and the buttons below stay in view.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(10);
    column
        ->addWidget(kit::note(QStringLiteral("© 2026 栖岚围棋团队 保留所有权利\n栖岚围棋（Quorvel）· 围棋对弈与 AI 学习软件"),
                              content));
    auto *pitch =
        new QLabel(QStringLiteral("在家就能随时对弈、复盘、问“这一步为什么”。对弈在本机离线完成，AI 讲解走云端。"),
                   content);
    pitch->setWordWrap(true);
    column->addWidget(pitch);
    column->addWidget(kit::sectionTitle(QStringLiteral("著作权与官网"), content));
    column
        ->addWidget(kit::note(QStringLiteral("本软件由栖岚围棋团队独立开发，并享有其全部著作权。\n%1 · 网站备案号登记中")
                                  .arg(QStringLiteral(QUORVEL_SITE_URL)),
                              content));
    column->addWidget(kit::sectionTitle(QStringLiteral("联系我们"), content));
    column->addWidget(new SupportContactLine(150, content));
    column->addWidget(kit::sectionTitle(QStringLiteral("开源组件"), content));
    column->addWidget(package(QStringLiteral("KataGo"), QStringLiteral("围棋 AI 引擎与神经网络模型")));
    column->addWidget(package(QStringLiteral("Qt"), QStringLiteral("跨平台界面框架")));
    auto *more = new QLabel(QStringLiteral("以及若干开源软件包。"), content);
    more->setContentsMargins(16, 0, 0, 0);
    column->addWidget(more);
    column->addWidget(iconLine(Icon::document, QStringLiteral("完整清单与许可证请点下方「查看许可」")));
    // Scrolls only when the window is too low for the whole content.
    layout->addWidget(fittingScroll(content), 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *licences = kit::textButton(QStringLiteral("查看许可"), false, this);
    licences->setObjectName(QStringLiteral("aboutLicences"));
    // The licences open from this panel, which is not closed first.
    connect(licences, &QPushButton::clicked, this, [this] { showLicences(this); });
    buttons->addWidget(licences);
    auto *close = kit::textButton(QStringLiteral("关闭"), false, this);
    close->setObjectName(QStringLiteral("aboutClose"));
    connect(close, &QPushButton::clicked, this, [this] { kit::closeDialog(this); });
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void showAboutQuorvel(QWidget *screen)
{
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(screen);
    // Without a navigator for this screen there is nothing to show the panel on, so the call does
    // nothing.
    if (!navigator)
        return;
    // The lambda captures nothing and takes the navigator as a parameter. A coroutine copies its
    // parameters into its own frame, while captures would stay in the lambda object, which is gone
    // once this function returns. The QPointer notices if the navigator is destroyed before the
    // body runs.
    auto shown = [](QPointer<toolkit::RootNavigator> nav) -> QCoro::Task<> {
        // The panel is created only after this test, so none is left without an owner when the
        // navigator has gone.
        if (nav)
            co_await nav->push(new AboutDialog());
    };
    // The task is detached, so the caller gets control back without waiting for the panel to be
    // closed.
    toolkit::startDetached(shown(navigator), "about dialog");
}
