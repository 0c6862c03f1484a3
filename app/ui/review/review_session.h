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

    // The tab below the chart: the coach's comment on the move ("本手讲解") or the list of
    // mistakes ("恶手与失误").
    enum class BottomTab { comment, mistakes };

    BottomTab bottomTab = BottomTab::comment;
    std::map<int, QString> explanations;  // by review position; the placeholder or growing text meanwhile
    bool explaining = false;
    // Raised by each reset: a comment begun for an earlier review drops what it brings.
    toolkit::Generation generation;

    // Runs the change, then notifies the listeners once.
    void mutate(const std::function<void()> &change);

    // A review begins, or another user signed in: no comments, none under way, the first tab.
    void reset();
};
