#pragma once
// The release notes dialog, shown once after an update.

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class WhatsNewDialog : public QWidget {
    Q_OBJECT
public:
    explicit WhatsNewDialog(const QStringList &notes, QWidget *parent = nullptr);
    // As tall as its notes, as wide as the dialog family.
    QSize sizeHint() const override;
};

// Asks WhatsNew whether notes are due and, while `screen` is still shown, opens the dialog over
// it; completes when the dialog has closed (at once when there is nothing to show).
QCoro::Task<> maybeShowWhatsNew(QWidget *screen);
