#pragma once
// The floating capsule toolbars near the board for the game's temporary states: placing set-up
// stones, trial play, review trial and stepping through a shown variation. Each rebuilds from the
// controller; the strip shows the one toolbar that the priority picks, focus mode stacks all that
// apply above the board.

#include "controller/game_controller.h"

#include "ui/kit/painted_button.h"
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;

enum class StateBar { none, setup, reviewTrial, trial, variation };

struct StateBarFlags {
    bool setupMode = false;
    bool reviewTrialActive = false;
    bool trialActive = false;
    bool variationShown = false;
};
StateBarFlags stateBarFlags(const GameController &c);
// The toolbar to show, the first that applies: set-up, review trial, trial, variation.
StateBar stateBarFor(const StateBarFlags &flags);
// Focus mode's stack, top to bottom: set-up, variation, trial, review trial.
std::vector<StateBar> stackedStateBars(const StateBarFlags &flags);

// The variation toolbar's controls for a variation at `step` of `total` stones.
struct VariationBarLook {
    bool backEnabled = false;     // "回到第一手", "上一手"
    bool forwardEnabled = false;  // "下一手", "跳到最后"
    bool pauseIcon = false;
    QString playTip;              // "播放", "重播" or "暂停"
    QString counter;              // "3 / 8"
    bool showCandidates = false;  // more than one candidate
    int selected = 0;             // clamped into the list
};
VariationBarLook variationBarLook(int step, int total, bool playing, int candidates, int selectedCandidate);

// The display coordinates of the candidates' points ("D4"), in list order.
std::vector<QString> candidateLabels(const std::vector<VariationCandidate> &candidates, int size);

// One control of a capsule: painted by a function, faint when disabled.
class BarButton : public PaintedButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, const QRectF &, const BarButton &)>;
    BarButton(QSize base, Painter paint, QWidget *parent = nullptr);
    QSize base() const { return base_; }
    bool selected = false;  // a brush's key: pale green round background
    bool alt = false;       // the other icon of a two-state key (pause on the play key)

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSize base_;
    Painter paint_;
};

// A capsule holding a row of controls, laid out at a scale (1 = natural size).
class Capsule : public QWidget {
    Q_OBJECT
public:
    enum class Look { light, dark };
    Capsule(Look look, QWidget *parent = nullptr);
    // `base` is the control's size at scale 1; width 0 keeps the control's own width hint.
    void add(QWidget *control, QSize base);
    void addDivider();
    // Re-measures and lays the controls out at `scale`.
    void setScale(double scale);
    QSize naturalSize() const;
    virtual void refresh(const GameController &c) = 0;

protected:
    void paintEvent(QPaintEvent *) override;
    BarButton *iconButton(const char *name, const QString &tip, std::function<void()> action, BarButton::Painter paint,
                          QSize base = {36, 36});

private:
    struct Item {
        QWidget *control = nullptr;  // null: a divider
        QSize base;
    };
    Look look_;
    double scale_ = 1;
    std::vector<Item> items_;
};

class SetupToolbar : public Capsule {
    Q_OBJECT
public:
    SetupToolbar(GameController *c, std::function<void()> finishSetup, QWidget *parent = nullptr);
    void refresh(const GameController &c) override;

private:
    BarButton *black_, *white_, *eraser_, *undo_;
};

class VariationToolbar : public Capsule {
    Q_OBJECT
public:
    VariationToolbar(GameController *c, QWidget *parent = nullptr);
    void refresh(const GameController &c) override;

private:
    BarButton *first_, *prev_, *play_, *next_, *last_, *counter_;
    QComboBox *candidates_;
    GameController *c_;
};

// The trial toolbar, or with `review` the review-trial toolbar: "撤销" and "结束试下".
class TrialToolbar : public Capsule {
    Q_OBJECT
public:
    TrialToolbar(GameController *c, bool review, QWidget *parent = nullptr);
    void refresh(const GameController &c) override;

private:
    bool review_;
    BarButton *undo_;
};

// The four toolbars, shown in one of two ways: `strip` shows the one the priority picks, centred in
// a transparent strip (12 px from the sides, 8 from the top, bottomPad from the bottom) and scaled
// down when it does not fit; `stack` shows every toolbar that applies, each followed by 8 px.
class StateBars : public QWidget {
    Q_OBJECT
public:
    enum class Form { strip, stack };
    StateBars(GameController *c, Form form, std::function<void()> finishSetup, QWidget *parent = nullptr);
    void refresh();
    bool any() const { return !shown_.empty(); }
    void setBottomPad(double pad);
    // The stack's height for a width (the strip takes the height it is given).
    int stackHeight() const;
    Capsule *toolbar(StateBar bar);
    // In place of the portrait action bar: white with a hairline on top.
    void setBarBackground(bool on);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void place();
    Capsule *built(StateBar bar) const;

    GameController *c_;
    std::function<void()> finishSetup_;
    Form form_;
    double bottomPad_ = 0;
    bool background_ = false;
    std::vector<StateBar> shown_;
    SetupToolbar *setup_ = nullptr;
    VariationToolbar *variation_ = nullptr;
    TrialToolbar *trial_ = nullptr;
    TrialToolbar *reviewTrial_ = nullptr;
};
