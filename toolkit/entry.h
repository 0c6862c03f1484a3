#pragma once
// The contract between the host executable and the App library it loads at start.
// The host resolves kEntrySymbol in libApp.so and calls it once with the host context.

class QWidget;

namespace toolkit {
class BinaryMessenger;

struct HostContext {
    int abiVersion;              // kAbiVersion of the host that made the call
    QWidget *content;            // the window's content widget; the app fills it
    BinaryMessenger *messenger;  // the channels' messenger shared with the host
};

inline constexpr int kAbiVersion = 1;
inline constexpr const char *kEntrySymbol = "quorvel_app_main";

// Returns 0 on success.
using EntryFunction = int (*)(HostContext *);
}  // namespace toolkit
