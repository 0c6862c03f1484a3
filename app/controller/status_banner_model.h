#pragma once
// What the status banner under the header says: one row of a fixed table chosen from the game's
// state (an engine failure in the short form of controller/engine_failure_text.h). A row names its
// ground and its sign; the banner's view paints them in the theme's colours and the kit's icons.

#include "controller/engine_failure_text.h"
#include "engine/engine_types.h"

#include <QString>
#include <QStringList>

#include <optional>

// The banner's ground.
enum class BannerColour {
    info,          // setting up a position
    notice,        // what the player should know: a free game, a trial, the engine starting
    alert,         // an error
    accent,        // the game against the AI going its way
    noticeAccent,  // a backend notice
};

// The banner's sign, before its text.
enum class BannerIcon { touchApp, flask, school, error, refresh, hourglass, robot, campaign, people };

// The controller's state as the banner reads it.
struct BannerState {
    bool setupMode = false;
    bool hasSetup = false;  // the game began from set-up stones
    std::optional<QString> errorMessage;
    std::optional<EngineFailure> engineFailure;  // the facts behind errorMessage, when the engine's
    bool vsAI = true;
    bool studyMode = false;
    bool reviewing = false;
    bool reviewTrialActive = false;  // trying moves in review: the engine answers each one
    bool engineRestarting = false;
    bool engineStartingNotice = false;
    bool engineFirstRunNotice = false;
    bool aiThinking = false;
    std::optional<QString> noticeTitle;  // the notice on the banner, if any
    QString rankLabel;
    bool rankUnavailable = false;  // the engine does not play ranks: the rank slot says so
    bool humanBlack = true;
    int capturedByBlack = 0;
    int capturedByWhite = 0;
};

struct BannerLook {
    BannerIcon icon = BannerIcon::robot;
    QString text;
    BannerColour colour = BannerColour::accent;
    bool notice = false;   // the notice variant: close button, tap opens the notice centre
    bool idle = false;     // nothing to report: the web address may follow the text
    QString toolTip = {};  // the whole text where the banner shows a short form
};

// The rank slot's text when the engine does not play ranks.
inline const QString kRankUnavailableText = QStringLiteral("当前引擎不支持段位");

// None when the banner takes no space at all (study mode with nothing to report).
std::optional<BannerLook> bannerLook(const BannerState &state);

// The banner is free to carry a backend notice.
bool bannerFreeForNotice(const BannerState &state);

// The rank slot's texts: every rank label, and the text for ranks unavailable.
QStringList rankSlotTexts();
