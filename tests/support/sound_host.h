#pragma once
// Test-only: the host's "quorvel/sound" channel as a recorder. It binds the library to its own
// messenger, keeps every call, answers "speak" with a set duration and can hold "sayText" until
// the test (or a "stopSpeak") ends the utterance.

#include "toolkit/binding.h"
#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

class SoundHost {
public:
    SoundHost()
    {
        toolkit::initBinding(toolkit::HostContext{toolkit::kAbiVersion, &content_, &messenger_});
        channel_.setMethodCallHandler([this](const toolkit::MethodCall &call, const toolkit::MethodResult &result) {
            calls.push_back(call);
            if (onCall)
                onCall(call);
            namespace contract = toolkit::sound_channel;
            if (call.method == contract::kSpeak) {
                result.success(speakReply);
            } else if (call.method == contract::kSayText && holdSayText) {
                pendingSay_ = result;
            } else if (call.method == contract::kStopSpeak) {
                endSay();
                result.success();
            } else {
                result.success();
            }
        });
    }
    // The host answers what was asked of it before it goes: a held utterance ends, and the calls
    // and replies still queued on its messenger are delivered (a reply dropped with the messenger
    // would leave its caller waiting for good).
    ~SoundHost()
    {
        endSay();
        for (int round = 0; round < 8; ++round)
            QCoreApplication::sendPostedEvents(&messenger_, QEvent::MetaCall);
        toolkit::initBinding(toolkit::HostContext{toolkit::kAbiVersion, nullptr, nullptr});
    }
    SoundHost(const SoundHost &) = delete;
    SoundHost &operator=(const SoundHost &) = delete;

    // The messenger the channel listens on, for a program that binds the library to its own window.
    toolkit::BinaryMessenger *messenger() { return &messenger_; }

    // Removes the channel's handler: every call is answered as not implemented.
    void goAway() { channel_.setMethodCallHandler({}); }

    // Ends the utterance a held "sayText" waits for.
    void endSay()
    {
        if (pendingSay_)
            pendingSay_->success();
        pendingSay_.reset();
    }
    bool sayPending() const { return pendingSay_.has_value(); }

    std::vector<toolkit::MethodCall> callsOf(const QString &method) const
    {
        std::vector<toolkit::MethodCall> found;
        for (const auto &call : calls)
            if (call.method == method)
                found.push_back(call);
        return found;
    }
    QStringList methods() const
    {
        QStringList names;
        for (const auto &call : calls)
            names << call.method;
        return names;
    }

    std::vector<toolkit::MethodCall> calls;
    std::function<void(const toolkit::MethodCall &)> onCall;  // sees each call before it is answered
    QCborValue speakReply = 0.01;                             // seconds
    bool holdSayText = false;

private:
    QWidget content_;
    toolkit::BinaryMessenger messenger_;
    toolkit::MethodChannel channel_{toolkit::sound_channel::kName, &messenger_};
    std::optional<toolkit::MethodResult> pendingSay_;
};

}  // namespace testsupport
