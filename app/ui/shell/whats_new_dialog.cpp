/*
 * Shows release notes as a bulleted list with one confirming button, and decides whether that
 * dialog opens at all. maybeShowWhatsNew waits for the pending notes, then pushes a WhatsNewDialog
 * on the navigator its screen lies in. The title's close button and the confirming button both pop
 * that same route, which lets the awaiting coroutine finish.
 */
#include "ui/shell/whats_new_dialog.h"

#include "services/update/whats_new.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/labels.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

WhatsNewDialog::WhatsNewDialog(const QStringList &notes, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("whatsNewDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);

    const DialogTitle title =
        dialogTitle(Icon::sparkle, QStringLiteral("已更新到 %1").arg(QString::fromLatin1(WhatsNew::kCurrentVersion)));
    title.title->setObjectName(QStringLiteral("whatsNewTitle"));
    layout->addLayout(title.layout);

    auto *hint = new QLabel(QStringLiteral("这一版新增了这些，顺手看一眼："), this);
    hint->setFont(theme::font(font(), 13));
    theme::setLook(hint, "muted");
    layout->addWidget(hint);

    // The notes scroll only when the window is too low for them all.
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 4, 4, 4);
    listLayout->setSpacing(10);
    for (const QString &note : notes) {
        auto *label = new QLabel(note);
        label->setObjectName(QStringLiteral("whatsNewNote"));
        // Plain text keeps characters such as < or & in a note literal; QLabel's default format
        // would guess and could render them as markup.
        label->setTextFormat(Qt::PlainText);
        label->setFont(theme::font(font(), 14));
        listLayout->addWidget(kit::bulletLine(label, theme::Role::accent));
    }
    layout->addWidget(fittingScroll(list), 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("知道了"), this);
    ok->setObjectName(QStringLiteral("whatsNewOk"));
    ok->setCursor(Qt::PointingHandCursor);
    theme::setLook(ok, "primary");
    // The navigator is looked up at the click: maybeShowWhatsNew builds the dialog without a
    // parent, so it lies in no navigator yet while this constructor runs.
    const auto close = [this] {
        if (toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this))
            navigator->popRoute(this);
    };
    connect(ok, &QPushButton::clicked, this, close);
    connect(title.close, &QAbstractButton::clicked, this, close);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

QSize WhatsNewDialog::sizeHint() const
{
    return {460, QWidget::sizeHint().height()};
}

QCoro::Task<> maybeShowWhatsNew(QWidget *screen)
{
    // The screen can be destroyed during the await below; the guarded pointer then turns null and
    // the coroutine ends without touching it.
    QPointer<QWidget> alive(screen);
    const std::optional<QStringList> notes = co_await WhatsNew::pendingFor();
    if (!notes || notes->isEmpty() || !alive)
        co_return;
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(alive);
    if (!navigator)
        co_return;
    co_await navigator->push(new WhatsNewDialog(*notes));
}
