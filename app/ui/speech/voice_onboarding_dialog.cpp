/*
 * Settles the auto-read choice through a chain of awaits: the stored decision, then the
 * fresh-install flag, then a dialog whose answer comes back as the navigator's route result. A
 * file-wide flag and a list of completers make overlapping calls wait for the one in progress.
 * Neither has a lock, so calls must come from one thread. The widget and service may die during an
 * await, so both are held weakly and tested again.
 */
#include "ui/speech/voice_onboarding_dialog.h"

#include "services/account/auth_service.h"
#include "services/device/device_service.h"
#include "services/speech/tts_service.h"
#include "toolkit/completer.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// "要把讲解读出来吗？" with "不用了" (false) and "开启朗读" (true).
class AskAutoSpeakDialog : public QWidget {
public:
    AskAutoSpeakDialog()
    {
        setObjectName(QStringLiteral("askAutoSpeakDialog"));
        setFixedWidth(360);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 22, 24, 18);
        column->setSpacing(14);

        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        auto *icon = new QLabel;
        icon->setPixmap(iconPixmap(Icon::soundWave, theme::color(theme::Role::brand), 22));
        titleRow->addWidget(icon);
        auto *title = new QLabel(QStringLiteral("要把讲解读出来吗？"));
        title->setFont(kit::font(17, QFont::DemiBold));
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);

        auto *text = new QLabel(QStringLiteral("以后每次生成讲解都会自动念一遍。随时可以在「音效设置」里改。"));
        text->setFont(kit::font(14));
        text->setWordWrap(true);
        column->addWidget(text);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *no = new QPushButton(QStringLiteral("不用了"));
        no->setObjectName(QStringLiteral("declineButton"));
        no->setFlat(true);
        no->setFont(kit::font(14));
        no->setCursor(Qt::PointingHandCursor);
        auto *yes = new QPushButton(QStringLiteral("开启朗读"));
        yes->setObjectName(QStringLiteral("acceptButton"));
        yes->setFont(kit::font(14, QFont::Medium));
        yes->setCursor(Qt::PointingHandCursor);
        theme::setLook(yes, "primary");
        theme::setLook(no, "quiet");
        buttons->addWidget(no);
        buttons->addWidget(yes);
        column->addLayout(buttons);

        connect(no, &QPushButton::clicked, this, [this] { close(false); });
        connect(yes, &QPushButton::clicked, this, [this] { close(true); });
    }

private:
    // The bool becomes the route's result, which the coroutine awaiting push() receives as a
    // QVariant. With no navigator above this widget, the click does nothing.
    void close(bool answer)
    {
        if (auto *navigator = toolkit::RootNavigator::of(this))
            navigator->popRoute(this, answer);
    }
};

// The question being settled, shared by callers that come meanwhile.
std::vector<toolkit::Completer<bool>> waitingForAnswer;
bool asking = false;

// Ends the settling however it ends: the callers that waited go on.
struct AskingScope {
    AskingScope() { asking = true; }
    ~AskingScope()
    {
        // Cleared before the waiters are completed, so one that resumes at once does not find the
        // finished question still marked as running.
        asking = false;
        // The list is emptied before the loop, so a waiter added meanwhile goes into a new list
        // and cannot disturb the iteration. The value true only wakes them; it is not the user's
        // answer.
        for (const auto &waiter : std::exchange(waitingForAnswer, {}))
            waiter.complete(true);
    }
    AskingScope(const AskingScope &) = delete;
    AskingScope &operator=(const AskingScope &) = delete;
};

}  // namespace

QCoro::Task<> maybeAskAutoSpeak(QWidget *context, TtsService *tts)
{
    QPointer<QWidget> view(context);
    QPointer<TtsService> service(tts);
    if (!service || service->autoSpeakDecided())
        co_return;
    if (asking) {
        // A second explanation while the question is being settled waits for the same answer.
        toolkit::Completer<bool> answered;
        // The list's copy must share state with the local completer: the scope completes the one
        // while this call awaits the other.
        waitingForAnswer.push_back(answered);
        co_await answered;
        co_return;
    }
    // No await lies between the test of asking and this line, so two calls cannot both get past
    // it. The destructor runs on each co_return below.
    AskingScope scope;
    const bool fresh = co_await DeviceService::instance().isFreshInstall();
    // Tested again because the choice may have been made elsewhere during the await.
    if (!service || service->autoSpeakDecided())
        co_return;
    if (!fresh) {
        co_await service->setAutoSpeak(service->autoSpeak());
        co_return;
    }
    // Returning here leaves the choice unrecorded and the fresh-install flag untouched, so a later
    // call can still ask.
    if (!view || !view->isVisible())
        co_return;
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(view);
    if (!navigator)
        navigator = toolkit::rootNavigatorKey.currentState();
    if (!navigator)
        co_return;
    toolkit::RouteOptions options;
    options.barrierDismissible = false;  // a click beside it answers nothing; Escape answers "不用了"
    const QVariant answer = co_await navigator->push(new AskAutoSpeakDialog, options);
    // A route closed without a result gives an invalid QVariant, which counts as a refusal.
    const bool on = answer.isValid() && answer.toBool();
    // The AI voice is synthesised by the backend, which reads aloud only for a signed-in player:
    // without this the choice would end in silence.
    if (on && service && service->effectiveSource() == VoiceSource::ai && !AuthService::instance().isLoggedIn())
        showAppToast(QStringLiteral("登录后即可使用 AI 朗读，或在「音效设置」里改用「本地语音」"), AppToastKind::info,
                     4000ms);
    if (service)
        co_await service->setAutoSpeak(on);
    co_await DeviceService::instance().clearFreshInstall();
}

QCoro::Task<bool> confirmBeforeAutoSpeak(QWidget *context, TtsService *tts)
{
    QPointer<QWidget> view(context);
    QPointer<TtsService> service(tts);
    co_await maybeAskAutoSpeak(context, tts);
    // The setting is read afresh because maybeAskAutoSpeak() returns no answer, whether it asked,
    // waited or left early.
    co_return view && view->isVisible() && service && service->autoSpeak();
}
