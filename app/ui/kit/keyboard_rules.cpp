#include "ui/kit/keyboard_rules.h"

#include "ui/kit/application_once.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace keyboard_rules {

namespace {

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isEscape(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

// Closes the open popup: a drop-down's list through its box, so that the box knows it is shut.
void closePopup(QWidget *popup)
{
    for (QWidget *w = popup->parentWidget(); w; w = w->parentWidget()) {
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            combo->hidePopup();
            return;
        }
    }
    popup->close();
}

class Rules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // A window's Escape shortcut (the page's, which dismisses the top dialog) does not
            // fire while a popup is open: the key goes on to the popup, and the press below
            // closes it alone.
            auto *key = static_cast<QKeyEvent *>(event);
            if (isEscape(key) && QApplication::activePopupWidget()) {
                key->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (isEscape(key)) {
                // Inside the popup it closes itself; sent to its box or elsewhere, it closes the
                // popup here and goes no further.
                QWidget *popup = QApplication::activePopupWidget();
                if (!popup || popup == widget || popup->isAncestorOf(widget))
                    return false;
                closePopup(popup);
                return true;
            }
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // A multi-line editor hands Tab on as every other control does (a tab typed
                // into a form's note is an invisible character nobody meant).
                if (auto *text = qobject_cast<QTextEdit *>(widget))
                    text->setTabChangesFocus(true);
                else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
                    plain->setTabChangesFocus(true);
                return false;
            }
            if (isEnter(key) && !key->isAutoRepeat()) {
                auto *button = qobject_cast<QAbstractButton *>(widget);
                if (button && button->hasFocus() && button->isEnabled() && button->isVisible()) {
                    button->click();
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
        }
    }
};

}  // namespace

void install()
{
    application_once::installFilter<Rules>("keyboard rules");
}

void submitOnEnter(std::initializer_list<QLineEdit *> fields, QAbstractButton *submit)
{
    for (QLineEdit *field : fields)
        if (field)
            QObject::connect(field, &QLineEdit::returnPressed, submit, &QAbstractButton::click);
}

}  // namespace keyboard_rules
