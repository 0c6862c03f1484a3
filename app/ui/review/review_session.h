#pragma once
// The review panel's model: the selected tab and the coach's comment per review position. It
// outlives the panel, so comments stay while the panel is rebuilt or re-created in one review.
// Every change goes through mutate(), which notifies once.

#include "toolkit/generation.h"
#include "toolkit/observable.h"

#include <QString>

#include <functional>
#include <map>

class ReviewSession : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    explicit ReviewSession(QObject *parent = nullptr);

    int bottomTab = 0;                    // 0 = "本手讲解", 1 = "恶手与失误"
    std::map<int, QString> explanations;  // by review position; the placeholder or growing text meanwhile
    bool explaining = false;
    // Raised by each reset: a comment begun for an earlier review drops what it brings.
    toolkit::Generation generation;

    // Runs the change, then notifies the listeners once.
    void mutate(const std::function<void()> &change);

    // A review begins, or another user signed in: no comments, none under way, the first tab.
    void reset();
};
