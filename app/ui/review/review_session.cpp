#include "ui/review/review_session.h"

ReviewSession::ReviewSession(QObject *parent) : toolkit::ChangeNotifier(parent) {}

void ReviewSession::mutate(const std::function<void()> &change)
{
    change();
    notifyListeners();
}

void ReviewSession::resetForReview()
{
    mutate([this] {
        explanations.clear();
        bottomTab = 0;
    });
}

void ReviewSession::resetForUserSwitch()
{
    mutate([this] {
        explanations.clear();
        bottomTab = 0;
        explaining = false;
    });
}
