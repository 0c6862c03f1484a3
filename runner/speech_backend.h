#pragma once
// The system voice as the sound channel uses it. Every utterance carries the id the channel gave
// it, and its end (finished, cut or failed) is reported with that id, so a late notice of a cut
// utterance can be told apart from the end of the one that replaced it.

#include <QString>

#include <functional>
#include <optional>

namespace runner {

class SpeechBackend {
public:
    using EndedHandler = std::function<void(quint64 utterance)>;

    virtual ~SpeechBackend() = default;
    virtual void setEndedHandler(EndedHandler handler) = 0;
    // voice: a language code such as "zh-CN"; rate: 0..1 with 0.5 the normal pace.
    virtual void say(const QString &text, const QString &voice, std::optional<double> rate, quint64 utterance) = 0;
    // Stops at once; the cut utterance still reports its end.
    virtual void stop() = 0;
};

}  // namespace runner
