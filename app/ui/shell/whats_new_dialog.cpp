#include "ui/shell/whats_new_dialog.h"

#include "services/update/whats_new.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *noteRow(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("<span style='color:#%1'>●</span>&nbsp;&nbsp;%2")
                                 .arg(theme::colorName(theme::Role::accent).mid(1), text.toHtmlEscaped()),
                             parent);
    label->setObjectName(QStringLiteral("whatsNewNote"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    return label;
}

}  // namespace

WhatsNewDialog::WhatsNewDialog(const QStringList &notes, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("whatsNewDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("<span style='color:#%1'>✦</span>&nbsp;已更新到 %2")
                                 .arg(theme::colorName(theme::Role::accent).mid(1),
                                      QString::fromLatin1(WhatsNew::kCurrentVersion)),
                             this);
    title->setObjectName(QStringLiteral("whatsNewTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *hint = new QLabel(QStringLiteral("这一版新增了这些，顺手看一眼："), this);
    theme::setLook(hint, "muted");
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    hint->setFont(small);
    layout->addWidget(hint);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 4, 4, 4);
    listLayout->setSpacing(10);
    for (const QString &note : notes)
        listLayout->addWidget(noteRow(note, list));
    listLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("知道了"), this);
    ok->setObjectName(QStringLiteral("whatsNewOk"));
    ok->setCursor(Qt::PointingHandCursor);
    theme::setLook(ok, "primary");
    connect(ok, &QPushButton::clicked, this, [this] {
        if (toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this))
            navigator->popRoute(this);
    });
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

QCoro::Task<> maybeShowWhatsNew(QWidget *screen)
{
    QPointer<QWidget> alive(screen);
    const std::optional<QStringList> notes = co_await WhatsNew::pendingFor();
    if (!notes || notes->isEmpty() || !alive)
        co_return;
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(alive);
    if (!navigator)
        co_return;
    co_await navigator->push(new WhatsNewDialog(*notes));
}
