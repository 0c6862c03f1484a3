/*
 * Fills the widget once, in the constructor: the registry's entries are regrouped by package, and
 * each group becomes a bold heading followed by one label per text. Nothing refreshes it later, so
 * a collector added afterwards shows only in a newly built list.
 */
#include "toolkit/licence_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace toolkit {

namespace {

// Entries grouped under each of their packages, packages in order of first appearance.
QList<QPair<QString, QStringList>> byPackage(const QList<LicenceEntry> &entries)
{
    // A list searched in order, not a map, keeps first appearance: {A, B: t1} then {A: t2} give A:
    // t1, t2 and B: t1.
    QList<QPair<QString, QStringList>> groups;
    for (const LicenceEntry &entry : entries) {
        for (const QString &package : entry.packages) {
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

LicenceList::LicenceList(const LicenceRegistry &registry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("licenceList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    for (const auto &[package, texts] : byPackage(registry.licences())) {
        packages_.append(package);
        QLabel *heading = label(package, "licencePackage", this);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        // The package is already counted here, so size 1 is the first heading, which gets no gap
        // above.
        if (packages_.size() > 1)
            layout->addSpacing(8);
        layout->addWidget(heading);
        for (const QString &text : texts)
            layout->addWidget(label(text, "licenceText", this));
    }
    layout->addStretch(1);
}

}  // namespace toolkit
