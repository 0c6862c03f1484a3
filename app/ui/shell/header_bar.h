#pragma once
// The game screen's header bar: the product mark and name, the mode picker, the shortcuts to the
// screen's features, the notice bell and the account button. It adapts to its width in three
// steps; what does not fit moves into the "更多" menu. It keeps no state of its own: refresh()
// reads the controller, the sound service and the account service.
//
// Every entry runs one of `actions()`; an empty action is a feature that is not available in this
// build, and its button or menu entry is drawn disabled.

#include "ui/shell/header_model.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

class AvatarView;
class GameController;
class HeaderIconButton;
class LogoMark;
class ModePill;
class QLabel;
class SoundService;

class HeaderBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> toggleFocus;
        std::function<void(header::Mode)> chooseMode;
        std::function<void()> openHistory;
        std::function<void()> openNotices;
        std::function<void()> openGame;
        std::function<void()> saveGame;
        std::function<void()> openSound;
        std::function<void()> feedback;
        std::function<void()> about;
        std::function<void()> checkUpdate;
        // The account button: signed out, then the signed-in menu's entries.
        std::function<void()> signIn;
        std::function<void()> openProfile;
        std::function<void()> openGrowth;
        std::function<void()> changePassword;
        std::function<void()> logout;
        std::function<void()> deleteAccount;
    };

    HeaderBar(GameController *controller, SoundService *sound, QWidget *parent = nullptr);

    Actions &actions() { return actions_; }

    // Reads every state again; `focusMode` is the screen's.
    void refresh(bool focusMode);

    // The bell's red dot: unread notices exist.
    void setBellDot(bool on);

    // The menu that is open now (the last one opened while it stays open), for tests.
    QMenu *openMenu() const { return openMenu_; }

    QSize sizeHint() const override { return {900, 56}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;

signals:
    // A tap on the header's background (the screen closes the AI panel).
    void backgroundTapped();

private:
    void applyWidth();
    void showModeMenu();
    void showMoreMenu();
    void showAboutMenu();
    void showAccountMenu();
    void popup(QMenu *menu, QWidget *under, int gap = 4);
    static void setAction(QWidget *button, const std::function<void()> &action);

    QPointer<GameController> c_;
    QPointer<SoundService> sound_;
    Actions actions_;
    bool focusMode_ = false;

    LogoMark *logo_;
    QWidget *titleBox_;
    QLabel *title_;
    QLabel *subtitle_;
    QLabel *shortTitle_;
    ModePill *mode_;
    HeaderIconButton *focus_;
    HeaderIconButton *history_;
    HeaderIconButton *bell_;
    HeaderIconButton *open_;
    HeaderIconButton *save_;
    HeaderIconButton *soundButton_;
    HeaderIconButton *more_;
    HeaderIconButton *feedback_;
    HeaderIconButton *about_;
    HeaderIconButton *account_;
    AvatarView *accountImage_;
    QPointer<QMenu> openMenu_;
};
