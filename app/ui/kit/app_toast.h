#pragma once
// The application's one transient message: a coloured pill near the top of the window, in the
// root navigator's overlay above every screen and dialog. A new toast replaces the shown one.

#include <QString>

#include <chrono>

enum class AppToastKind { success, error, info };

inline constexpr std::chrono::milliseconds kAppToastDefaultDuration{2500};

// How long the pill takes to slide in and to fade out (a partial run takes its share).
struct AppToastTimings {
    std::chrono::milliseconds entrance{220};
    std::chrono::milliseconds exit{220};

    friend bool operator==(const AppToastTimings &, const AppToastTimings &) = default;
};

// Takes effect for animations started afterwards; tests shorten or lengthen them.
void setAppToastTimings(AppToastTimings value);
AppToastTimings appToastTimings();

// Shown on the next frame; without a root navigator it does nothing. Never fails.
void showAppToast(const QString &message, AppToastKind kind = AppToastKind::info,
                  std::chrono::milliseconds duration = kAppToastDefaultDuration);
