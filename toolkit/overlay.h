#pragma once
// The layer above every screen and route of a root navigator. Entries are child widgets inserted
// on top and removed at once; where no entry is, mouse events pass through to what lies beneath.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace toolkit {

class Overlay : public QWidget {
    Q_OBJECT
public:
    // Maps the overlay's size to the entry's geometry; asked again whenever either may have changed.
    using Placement = std::function<QRect(const QSize &overlaySize, const QWidget &entry)>;

    explicit Overlay(QWidget *parent = nullptr);
    ~Overlay() override;

    // Takes ownership; the new entry lies above all others. Without a placement it fills the overlay.
    void insert(QWidget *entry, Placement placement = {});
    // Deletes the entry at once; an entry that is not here is ignored.
    void remove(QWidget *entry);
    bool contains(const QWidget *entry) const;
    QList<QWidget *> entries() const;

    // Places the entries again, for an entry whose wanted geometry changed.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        Placement placement;
    };
    void forget(QObject *widget);
    void updateHitArea();

    QList<Entry> entries_;
};

}  // namespace toolkit
