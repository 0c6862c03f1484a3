#pragma once
// Study (problem) mode's panel in place of the coach's chat: the problem's state (composing or
// solving, whose turn, move number, captures) and the controls of composing ("摆棋") and solving
// ("走棋"). One column in the landscape right column, two columns under the board in portrait.

#include "controller/game_controller.h"
#include "ui/kit/icons.h"

#include "ui/kit/painted_button.h"
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <variant>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A button with curved corners: an icon or a leading mark, then a one-line label. Highlighted and
// enabled: filled green; highlighted and disabled: light grey; otherwise white with a thin border.
class PanelButton : public PaintedButton {
    Q_OBJECT
public:
    // A leading mark: a small stone of this colour.
    using Leading = std::variant<Icon, Stone>;
    PanelButton(const QString &label, Leading leading, bool compact, QWidget *parent = nullptr);
    void setHighlighted(bool on);
    bool highlighted() const { return highlighted_; }
    void setRinged(bool on);  // the selected brush's disc gets a light ring
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Leading leading_;
    bool compact_;
    bool highlighted_ = false;
    bool ringed_ = false;
};

class StudyPanel : public QWidget {
    Q_OBJECT
public:
    enum class Key { black, white, eraser, undoSetup, clear, done, undo, restart, next };
    StudyPanel(GameController *c, std::function<void()> finishSetup, bool twoColumn, QWidget *parent = nullptr);
    void refresh();
    PanelButton *button(Key key) const { return buttons_.at(key); }
    QString statusText() const;
    QString capturesText() const;
    // The height that shows every row without scrolling.
    int contentHeight() const;

private:
    class Disc;
    class Rule;
    QHBoxLayout *buildTitle(QWidget *content);
    QWidget *buildStatus(QWidget *content);
    void buildButtons(QWidget *content, std::function<void()> finishSetup);
    void buildGroups(QVBoxLayout *column, QWidget *content, bool twoColumn);

    GameController *c_;
    std::map<Key, PanelButton *> buttons_;
    Disc *turnDisc_;
    QLabel *status_;
    QWidget *capturesRow_;
    QLabel *captures_;
    QLabel *setupHeading_;
    QLabel *playHeading_;
    Rule *setupRule_;
    Rule *playRule_;
};
