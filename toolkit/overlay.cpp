/*
 * Stacks entry widgets over a parent and limits the overlay's mask to their rectangles. insert()
 * adopts an entry, watches it through an event filter and its destroyed signal, and lays it out;
 * remove() undoes this and deletes it. Every change of an entry's geometry or visibility ends in
 * updateHitArea(), which also shows or hides the overlay itself.
 */
#include "toolkit/overlay.h"

#include <QEvent>
#include <QRegion>

namespace toolkit {

Overlay::Overlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

Overlay::~Overlay()
{
    // The entries outlive this part of the object (QWidget deletes children later): cut them loose.
    for (QObject *child : children()) {
        child->removeEventFilter(this);
        child->disconnect(this);
    }
}

void Overlay::insert(QWidget *entry, Placement placement)
{
    // A second insert of the same widget changes nothing, not even its placement.
    if (!entry || contains(entry))
        return;
    entry->setParent(this);
    entry->installEventFilter(this);
    connect(entry, &QObject::destroyed, this, [this](QObject *gone) { forget(gone); });
    entries_.append(Entry{entry, std::move(placement)});
    entry->raise();
    entry->show();
    relayout();
    show();
    raise();
}

void Overlay::remove(QWidget *entry)
{
    if (!contains(entry))
        return;
    // Dropped from the list and unwatched before it is hidden, so neither the hide nor the later
    // deletion calls back into the overlay.
    forget(entry);
    entry->removeEventFilter(this);
    entry->disconnect(this);
    entry->hide();
    // Deferred deletion lets an entry's own signal handler ask for its removal.
    entry->deleteLater();
}

bool Overlay::contains(const QWidget *entry) const
{
    for (const Entry &e : entries_)
        if (e.widget == entry)
            return entry != nullptr;
    return false;
}

QList<QWidget *> Overlay::entries() const
{
    QList<QWidget *> result;
    for (const Entry &e : entries_)
        if (e.widget)
            result.append(e.widget);
    return result;
}

void Overlay::relayout()
{
    for (const Entry &e : entries_) {
        if (!e.widget)
            continue;
        // An entry without a placement fills the whole overlay.
        e.widget->setGeometry(e.placement ? e.placement(size(), *e.widget) : rect());
    }
    updateHitArea();
}

void Overlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // Catches entries that move, resize, show or hide on their own, without relayout(); the
        // event still goes on to the entry.
        updateHitArea();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Overlay::forget(QObject *widget)
{
    entries_.removeIf([widget](const Entry &e) { return !e.widget || e.widget == widget; });
    updateHitArea();
}

// The mask is the union of the entries: mouse hit-testing skips the overlay everywhere else.
void Overlay::updateHitArea()
{
    QRegion area;
    for (const Entry &e : entries_)
        if (e.widget && e.widget->isVisibleTo(this))
            area += e.widget->geometry();
    // Without a mask the overlay would take the mouse over its full size, so it is hidden when
    // there is nothing to hit.
    if (area.isEmpty()) {
        clearMask();
        hide();
        return;
    }
    setMask(area);
    if (isHidden())
        show();
}

}  // namespace toolkit
