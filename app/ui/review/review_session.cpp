/*
 * Applies each batch of changes before notifying, so listeners woken by a reset see the advanced
 * generation and emptied state together.
 */
#include "ui/review/review_session.h"

ReviewSession::ReviewSession(QObject *parent) : toolkit::ChangeNotifier(parent) {}

void ReviewSession::mutate(const std::function<void()> &change)
{
    change();
    notifyListeners();
}

void ReviewSession::reset()
{
    mutate([this] {
        generation.advance();
        explanations.clear();
        explaining = false;
        bottomTab = BottomTab::comment;
    });
}
