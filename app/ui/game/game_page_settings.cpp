// The settings dialog, where the left column (opponent card, stone-label row) is not shown. It
// closes itself once the full left column shows the same settings.

#include "ui/game/game_page.h"

#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/game/game_layout_area.h"
#include "ui/game/game_settings_dialog.h"

#include <QTimer>

void GamePage::wireSettings()
{
    area_->onFullLeftColumn = [this] { dismissSettingsIfRedundant(); };
}

void GamePage::showGameSettings()
{
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this);
    if (!navigator)
        return;
    auto *dialog = new GameSettingsDialog(c_);
    settingsDialog_ = dialog;
    auto run = [](QPointer<GamePage> self, QPointer<toolkit::RootNavigator> nav,
                  GameSettingsDialog *d) -> QCoro::Task<> {
        co_await nav->push(d);
        if (self && self->settingsDialog_ == d)
            self->settingsDialog_.clear();
    };
    toolkit::startDetached(run(this, navigator, dialog), "对局设置");
}

void GamePage::dismissSettingsIfRedundant()
{
    if (!settingsDialog_)
        return;
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        if (settingsDialog_) {
            if (auto *navigator = toolkit::RootNavigator::of(settingsDialog_))
                navigator->popRoute(settingsDialog_);
        }
        settingsDialog_.clear();
    });
}
