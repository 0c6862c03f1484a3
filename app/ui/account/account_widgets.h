#pragma once
// The pieces every account dialog is made of: the dialog base with its one way of closing, the
// title row, text fields, the red error line and the main button that turns into a spinner while
// its action runs. Colours come from the theme: accent for actions, danger for errors.

#include "ui/kit/dialog_title.h"
#include "ui/kit/icons.h"
#include "ui/kit/painted_button.h"
#include "ui/kit/theme.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QHBoxLayout;
class Spinner;

namespace toolkit {
class RootNavigator;
struct RouteOptions;
}  // namespace toolkit

namespace account_ui {

const QColor kAccent = theme::color(theme::Role::accent);
const QColor kError = theme::color(theme::Role::danger);
const QColor kMuted = theme::color(theme::Role::mutedText);

// The navigator `context` lies in, else the application's.
toolkit::RootNavigator *navigatorFor(QWidget *context);

class AccountDialog;

// Shows the dialog as a modal route and completes with the value it was closed with (null when
// it was dismissed or could not open: no navigator). `dismissible`: a click beside it closes it.
// Escape closes every dialog, as its cancel does, unless the dialog cannot be cancelled now.
QCoro::Task<QVariant> showRoute(QWidget *context, AccountDialog *dialog, bool dismissible, qreal cornerRadius = 16);

// The end of a dialog's submit: the failure its form shows, or nothing when the submit went through.
// A problem the form's own check found stands; without one, `request` runs, and an error it throws
// becomes the failure's text.
QCoro::Task<std::optional<QString>> submitFailure(std::optional<QString> problem,
                                                  std::function<QCoro::Task<>()> request);

// Takes a rebuilt part out of the dialog at once (no search finds it any more) and deletes it
// once the event that rebuilt it is over.
void discard(QWidget *part);

QFont font(int pixels, int weight = QFont::Normal);
QLabel *label(const QString &text, int pixels, QColor color, int weight = QFont::Normal);
QLabel *errorLine();
QLineEdit *textField(const QString &placeholder, bool hidden = false);

// A drawn icon that is no button, as large as an IconButton of the same side draws it; grey unless
// given its own `ink`.
QLabel *icon(Icon icon, int side, QColor ink = QColor());

// A flat round button with an icon, grey (lighter while disabled) unless given its own `ink`.
class IconButton : public PaintedButton {
public:
    IconButton(Icon icon, int side, QColor ink = QColor(), QWidget *parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Icon icon_;
    int side_;
    qreal glyph_;
    QColor ink_;
};

// The dialogs' shared title row (ui/kit/dialog_title.h), its parts owned by `owner`, its title
// named "<name>Title" and its close button "<name>Close".
using TitleRow = DialogTitle;
TitleRow titleRow(Icon icon, const QString &title, QWidget *owner, const QString &name);

// A button in one of three looks; while busy a spinner replaces its text and it is disabled.
class ActionButton : public QPushButton {
public:
    enum class Look { filled, outlined, text, danger };
    ActionButton(const QString &text, Look look, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    void setLook(Look look);
    // The label without the spinner's blanking.
    QString label() const { return label_; }
    void setLabel(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    QString label_;
    Look look_;
    bool busy_ = false;
    Spinner *spinner_ = nullptr;
};

// The base of every account dialog: a white card with the close-with-result call.
class AccountDialog : public QWidget {
    Q_OBJECT
public:
    explicit AccountDialog(QWidget *parent = nullptr);
    // Closes the route with the result; nothing when the dialog was already closed.
    void finish(const QVariant &result);
    // Still on screen: not closed by a result, nor dismissed beside it. Every step that resumes
    // after a wait checks this (with a QPointer) before it touches the dialog.
    bool shown() const;
    // Whether its cancel would close it now (Escape asks): false while an action runs that the
    // dialog's cancel is disabled for.
    virtual bool cancellable() const { return true; }

private:
    bool closed_ = false;

signals:
    // Every change of the dialog's state that its view should show.
    void stateChanged();
};

}  // namespace account_ui
