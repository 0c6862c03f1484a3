#pragma once
// The frame of the game-flow dialogs: a title (with an optional icon), a column of content and a
// row of buttons at the bottom right. Each button pops the dialog's route with its value; a tap
// beside the dialog pops it with none.

#include "ui/kit/icons.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

class FlowDialog : public QWidget {
    Q_OBJECT
public:
    enum class ButtonStyle { text, filledGreen, filledRed };

    explicit FlowDialog(const QString &title, std::optional<Icon> icon = std::nullopt, int width = 420,
                        QWidget *parent = nullptr);

    QVBoxLayout *content() const { return content_; }
    // A wrapped line of text in the content column.
    QLabel *addText(const QString &text, qreal pixelSize = 14, bool bold = false);
    // A button that closes the dialog with `value`; the first one added, the safe answer, is where
    // the keyboard starts.
    QPushButton *addButton(const QString &text, ButtonStyle style, const QVariant &value, const QString &name);

    QSize sizeHint() const override;

    // Pushes the dialog over the root navigator that `screen` lies in and completes with the value
    // it closed with (null when dismissed, or when there is no navigator).
    static QCoro::Task<QVariant> run(QWidget *screen, FlowDialog *dialog);

private:
    int width_;
    QVBoxLayout *content_;
    QHBoxLayout *buttons_;
};
