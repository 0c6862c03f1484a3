/*
 * Builds the whole page in the constructor: a title, a scroll area filled from the registry's
 * entries regrouped by package, and a close button. The page stores no navigator; the button looks
 * one up from the page when clicked and asks it to pop this route. showLicencePage() ties this
 * together by building the page, pushing it and waiting for the push to finish.
 */
#include "toolkit/licence_page.h"

#include "toolkit/root_navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace toolkit {

namespace {

// Entries grouped under each of their packages, packages in order of first appearance.
QList<QPair<QString, QStringList>> byPackage(const QList<LicenceEntry> &entries)
{
    QList<QPair<QString, QStringList>> groups;
    for (const LicenceEntry &entry : entries) {
        for (const QString &package : entry.packages) {
            // The linear search keeps the groups in insertion order. An entry that names the same
            // package twice adds its text to that group twice.
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == package; });
            if (it == groups.end())
                groups.append({package, {entry.text}});
            else
                it->second.append(entry.text);
        }
    }
    return groups;
}

QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

LicencePage::LicencePage(const LicenceRegistry &registry, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);

    auto *title = new QLabel(tr("许可"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, which lets the word-wrapped labels wrap instead of
    // running off sideways.
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 8, 0);
    for (const auto &[package, texts] : byPackage(registry.licences())) {
        packages_.append(package);
        QLabel *heading = label(package, "licencePackage", list);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        listLayout->addSpacing(8);
        listLayout->addWidget(heading);
        for (const QString &text : texts)
            listLayout->addWidget(label(text, "licenceText", list));
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    // The stretch factor gives the scroll area the height left over by the title and the button
    // row.
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(tr("关闭"), this);
    // The lookup waits for the click because the page can be built before it is in a navigator, as
    // showLicencePage() does. Without one the click does nothing.
    connect(close, &QPushButton::clicked, this, [this] {
        if (RootNavigator *navigator = RootNavigator::of(this))
            navigator->popRoute(this);
    });
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

QCoro::Task<> showLicencePage(RootNavigator *navigator)
{
    // Returning before the page is built also means that no collector runs.
    if (!navigator)
        co_return;
    co_await navigator->push(new LicencePage());
}

}  // namespace toolkit
