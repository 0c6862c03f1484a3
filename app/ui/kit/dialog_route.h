#pragma once
// A dialog as a route of the window's navigator: finding the navigator, closing the dialog with
// its result, taking away a part the dialog rebuilt, and the small confirm question.

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

class QLayout;
class QWidget;

namespace toolkit {
class RootNavigator;
}  // namespace toolkit

namespace kit {

// The navigator `context` lies in, else the application's.
toolkit::RootNavigator *navigatorFor(QWidget *context);

// Pops the dialog's route with the result; nothing when it is no route (any more).
void closeDialog(QWidget *dialog, const QVariant &result = {});

// Takes a rebuilt part out of the dialog at once (no search finds it any more) and deletes it
// once the event that rebuilt it is over: it may be running the click that asked for this.
void discard(QWidget *part);

// Empties a layout, each of its widgets discarded as above.
void clearLayout(QLayout *layout);

// A small modal question with two buttons; true only when the second (red when destructive) was
// pressed, false for the first, Escape or a click beside it.
QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString cancelText, QString okText,
                          bool destructive);

}  // namespace kit
