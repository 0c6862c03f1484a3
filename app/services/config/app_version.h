#pragma once
// The application's version, as the about dialog, the release notes and every request carry it.

namespace app_version {

// The application's name as its window and its pages show it.
inline constexpr const char *kTitle = "栖岚围棋 · Quorvel";

inline constexpr const char *kVersion = "1.2.2";
inline constexpr const char *kVersionWithBuild = "1.2.2+132";
inline constexpr int kBuild = 132;
// The platform name the backend knows this application by.
inline constexpr const char *kPlatform = "macos";

}  // namespace app_version
