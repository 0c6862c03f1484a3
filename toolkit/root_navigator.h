#pragma once
// The application frame's navigator: the home screen at the bottom, modal routes stacked over it
// (each behind a dimmed barrier, in-window), and the overlay above everything. A route is awaited
// with co_await: push() completes with the result the route was popped with.
//
// The keyboard always has a place a player can see in the top route: a route opens on its first
// field, else on its default button (a question's safe answer), else on its first control; a control
// of the route that is disabled or hidden while it has the focus gets it back when it can take it
// again (the frame keeps it meanwhile), and one that is gone leaves it to where the route opens; a
// route closed gives the focus back to the control that opened it, also when that was a button
// inside a popup (then the control the popup was opened from).

#include "toolkit/navigator_key.h"
#include "toolkit/overlay.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace toolkit {

struct RouteOptions {
    // A tap on the barrier pops with a null result. Escape does so whatever this says: it closes
    // every route as its cancel does.
    bool barrierDismissible = true;
    // When set, asked at each such tap and at Escape: a route that is busy (sending what the user
    // typed, its cancel disabled) answers false and stays.
    std::function<bool()> dismissibleNow;
    std::optional<qreal> cornerRadius;  // the card's corners; unset: the navigator's dialog radius
    QColor barrierColor = QColor(0, 0, 0, 0x8A);
    QColor cardColor = Qt::white;
};

class RootNavigator : public QWidget {
    Q_OBJECT
public:
    explicit RootNavigator(NavigatorKey *key = nullptr, QWidget *parent = nullptr);
    ~RootNavigator() override;

    // Attaches this navigator to the key (detaching it from a previous one); null detaches.
    void setNavigatorKey(NavigatorKey *key);

    // Takes ownership; replaces (and deletes) the previous home screen.
    void setHome(QWidget *home);
    QWidget *home() const { return home_; }

    Overlay *overlay() const { return overlay_; }

    void setDialogCornerRadius(qreal radius) { dialogCornerRadius_ = radius; }

    // Shows the route (taking ownership) on top and completes with its result when it is popped.
    // A route deleted by someone else completes with a null result.
    QCoro::Task<QVariant> push(QWidget *route, RouteOptions options = {});
    // Pops the top route; false when there is none.
    bool pop(const QVariant &result = {});
    // Pops the given route, and every route above it, with that result for the given one.
    bool popRoute(QWidget *route, const QVariant &result = {});

    // Escape for the top route, wherever the key landed: pops it with a null result (a route that
    // may not be dismissed now stays). False when no route is open.
    bool dismissTop();

    int routeCount() const;
    QWidget *topRoute() const;

    // The navigator that a widget lies in, or null.
    static RootNavigator *of(const QWidget *widget);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class RouteFrame;
    void layoutChildren();
    int indexOfRoute(const QWidget *route) const;
    void finish(int index, const QVariant &result);

    NavigatorKey *key_ = nullptr;
    QPointer<QWidget> home_;
    Overlay *overlay_;
    QList<RouteFrame *> frames_;
    qreal dialogCornerRadius_ = 14;
};

}  // namespace toolkit
