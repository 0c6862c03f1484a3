/*
 * Signs a user in or registers one, through a form or through a provider's QR code, in a single
 * dialog. The widgets are built once, and refresh derives their visibility, labels and enabled
 * state from mode_, the current tab, the busy flags, error_ and qrSession_; only the body of the
 * QR page is rebuilt, by rebuildQrView. Code that changes this state therefore calls refresh
 * afterwards, and rebuildQrView before it when the QR state changed. The form path runs through
 * submit, the QR path through startQrLogin, the poller and onQrAnswer, and both meet in
 * finishSignIn. Each request is a coroutine that can outlast the dialog, so the members are used
 * again only after a check that it is still there.
 */
#include "ui/account/login_dialog.h"
#include "ui/kit/theme.h"

#include "services/backend/user_facing_error.h"
#include "services/desktop/url_opener.h"
#include "services/device/device_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/account/account_dialog.h"
#include "ui/account/account_rules.h"
#include "ui/account/bind_account_dialog.h"
#include "ui/account/qr_poll_view.h"
#include "ui/account/qr_poller.h"
#include "ui/account/resend_countdown.h"
#include "ui/account/verification_code.h"
#include "ui/account/wechat_auth_webview.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyboard_rules.h"
#include "ui/kit/labels.h"
#include "ui/kit/painted_button.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

using kit::ActionButton;

namespace {

constexpr int kMaxWidth = 360;

// A round 40 px button of a sign-in provider.
class ProviderButton : public PaintedButton {
public:
    // The mark is painted by the callback after the disc, on the same painter, so it inherits the
    // opacity set for a disabled button.
    ProviderButton(QColor fill, std::function<void(QPainter &, const QRectF &)> mark, QWidget *parent = nullptr)
        : PaintedButton(parent), fill_(fill), mark_(std::move(mark))
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        // The inset of half a pixel makes the disc 39 px wide in the 40 px button, which keeps its
        // antialiased edge inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // Leaves the mark a box of 40 - 2 * 10 = 20 px in each direction.
        mark_(p, QRectF(rect()).adjusted(10, 10, -10, -10));
    }

private:
    QColor fill_;
    std::function<void(QPainter &, const QRectF &)> mark_;
};

void paintAlipayMark(QPainter &p, const QRectF &box)
{
    p.setPen(theme::color(theme::Role::onAccent));
    p.setFont(kit::font(static_cast<int>(box.height()), QFont::Bold));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("支"));
}

}  // namespace

QCoro::Task<bool> showLoginDialog(QWidget *context, std::optional<QString> hint)
{
    const QVariant result = co_await account_ui::showRoute(context, new LoginDialog(std::move(hint)), true);
    co_return result.toBool();
}

void openLoginDialog(QWidget *context, QString hint)
{
    // The lambda captures nothing and takes its data as parameters, since parameters are kept in
    // the coroutine's frame. Captures would live in the lambda object, which ends with this
    // function while the dialog is still open.
    auto open = [](QPointer<QWidget> at, QString text) -> QCoro::Task<> { co_await showLoginDialog(at, text); };
    toolkit::startDetached(open(context, std::move(hint)), "登录");
}

void closeForLogin(QWidget *dialog, const QString &hint)
{
    // Looked up before the loop, because the dialog may be among the routes that are popped and
    // must not be used after that.
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(dialog);
    if (!navigator)
        return;
    // Pops until the navigator reports that nothing more was closed, so the login dialog opens
    // over the home page alone.
    while (navigator->pop()) {}
    openLoginDialog(navigator->home(), hint);
}

LoginDialog::LoginDialog(std::optional<QString> hint, QWidget *parent) : AccountDialog(parent), hint_(std::move(hint))
{
    setObjectName(QStringLiteral("loginDialog"));
    countdown_ = new ResendCountdown(this);
    connect(countdown_, &ResendCountdown::changed, this, &LoginDialog::refresh);
    poller_ = new QrPoller([](QString state) { return AuthService::instance().pollQrLogin(std::move(state)); }, this);
    // onQrAnswer takes the result by value: it suspends, and the reference from the signal need
    // not last that long.
    connect(poller_, &QrPoller::answered, this,
            [this](const QrPollResult &result) { toolkit::startDetached(onQrAnswer(result), "QR sign-in"); });
    // Back in the foreground: ask at once instead of waiting for the next tick.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Without a session there is nothing to ask about, and an expired one waits for restartQr.
        if (state == Qt::ApplicationActive && qrSession_ && !expired_)
            poller_->pollNow();
    });
    // refresh uses the widgets without null checks, so build has to come first.
    build();
    refresh();
}

LoginDialog::~LoginDialog() = default;

QSize LoginDialog::sizeHint() const
{
    return QSize(kMaxWidth, AccountDialog::sizeHint().height());
}

int LoginDialog::countdown() const
{
    return countdown_->seconds();
}

void LoginDialog::build()
{
    setMaximumWidth(kMaxWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    title_ = account_ui::titleRow(Icon::personCircle, QStringLiteral("登录"), this, QStringLiteral("login"));
    connect(title_.close, &QAbstractButton::clicked, this, [this] { finish(false); });
    column->addLayout(title_.layout);

    // The form and the QR view take turns; the one hidden takes no room, so the dialog is as tall
    // as the one shown (a stack would keep the taller form's height under the QR code).
    formPage_ = buildFormPage();
    column->addWidget(formPage_, 1);
    // Which of the two pages is visible depends on qrSession_ alone; refresh sets both from it.
    column->addWidget(buildQrPage(), 1);
}

// The tabs over the fields of the password or code sign-in, and the other ways to sign in.
QWidget *LoginDialog::buildFormPage()
{
    auto *formPage = new QWidget;
    auto *formColumn = new QVBoxLayout(formPage);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(10);

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("loginTabs"));
    tabs_->addTab(QStringLiteral("密码登录"));
    tabs_->addTab(QStringLiteral("验证码登录"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->setFont(kit::font(14, QFont::DemiBold));
    // Connected after the tabs were added: the first addTab makes that tab current and emits
    // currentChanged, which would run refresh while the fields are still null.
    connect(tabs_, &QTabBar::currentChanged, this, [this] {
        setError(std::nullopt);
        refresh();
        // A click on a tab leaves the typing to the page's first field (the field that had the
        // focus may be hidden now); the arrow keys on the focused tabs keep it there.
        if (!tabs_->hasFocus())
            account_->setFocus(Qt::OtherFocusReason);
    });
    formColumn->addWidget(tabs_);

    formColumn->addWidget(fittingScroll(buildFields()), 1);
    return formPage;
}

// The fields of both ways of signing in (refresh shows the current way's), the button and the mode link.
QWidget *LoginDialog::buildFields()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 4, 0, 0);
    fields->setSpacing(10);

    hintLabel_ = kit::label(hint_.value_or(QString()), 13, theme::Role::mutedText);
    hintLabel_->setObjectName(QStringLiteral("loginHint"));
    hintLabel_->setWordWrap(true);
    // Decided once here; refresh leaves the hint alone, so it stays through changes of tab and
    // mode.
    hintLabel_->setVisible(hint_.has_value());
    fields->addWidget(hintLabel_);

    account_ = account_ui::textField(QStringLiteral("手机号 / 邮箱"));
    account_->setObjectName(QStringLiteral("loginAccount"));
    account_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    fields->addWidget(account_);

    // The code field and its button share one widget, so refresh shows or hides them together.
    codeRow_ = new QWidget;
    auto *codeLayout = new QHBoxLayout(codeRow_);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(8);
    code_ = account_ui::textField(QStringLiteral("验证码"));
    code_->setObjectName(QStringLiteral("loginCode"));
    code_->setInputMethodHints(Qt::ImhDigitsOnly);
    codeLayout->addWidget(code_, 1);
    // The label is empty because refresh fills it in from sending_ and the seconds left.
    codeButton_ = new ActionButton(QString(), ActionButton::Look::outlined);
    codeButton_->setObjectName(QStringLiteral("loginSendCode"));
    codeButton_->setMinimumWidth(108);
    connect(codeButton_, &QPushButton::clicked, this, [this] { toolkit::startDetached(sendCode(), "send code"); });
    codeLayout->addWidget(codeButton_);
    fields->addWidget(codeRow_);
    codeNote_ = kit::label(QStringLiteral("未注册的手机号 / 邮箱将自动创建账号"), 12, theme::Role::mutedText);
    fields->addWidget(codeNote_);

    password_ = account_ui::textField(QStringLiteral("密码"), true);
    password_->setObjectName(QStringLiteral("loginPassword"));
    fields->addWidget(password_);
    passwordNote_ = kit::label(QStringLiteral("忘记密码？可切换到「验证码登录」"), 12, theme::Role::mutedText);
    fields->addWidget(passwordNote_);
    confirm_ = account_ui::textField(QStringLiteral("再次输入密码"), true);
    confirm_->setObjectName(QStringLiteral("loginConfirm"));
    fields->addWidget(confirm_);

    errorLine_ = kit::errorLine();
    fields->addWidget(errorLine_);

    mainButton_ = new ActionButton(QStringLiteral("登录"), ActionButton::Look::filled);
    mainButton_->setObjectName(QStringLiteral("loginSubmit"));
    mainButton_->setMinimumHeight(42);
    connect(mainButton_, &QPushButton::clicked, this, [this] { toolkit::startDetached(submit(), "sign-in"); });
    // All four fields are listed, hidden ones included, since the same widgets serve both tabs and
    // the registration.
    keyboard_rules::submitOnEnter({account_, code_, password_, confirm_}, mainButton_);
    fields->addWidget(mainButton_);

    modeLink_ = new ActionButton(QString(), ActionButton::Look::text);
    modeLink_->setObjectName(QStringLiteral("loginModeLink"));
    modeLink_->setFont(kit::font(13));
    connect(modeLink_, &QPushButton::clicked, this, &LoginDialog::switchMode);
    fields->addWidget(modeLink_, 0, Qt::AlignHCenter);
    fields->addWidget(buildOtherWays());
    fields->addStretch(1);
    return form;
}

// "或使用以下方式登录" over the WeChat and Alipay buttons.
QWidget *LoginDialog::buildOtherWays()
{
    otherWays_ = new QWidget;
    auto *other = new QVBoxLayout(otherWays_);
    other->setContentsMargins(0, 6, 0, 0);
    other->setSpacing(12);
    other->addWidget(kit::dividerWithWords(QStringLiteral("或使用以下方式登录")));
    auto *providers = new QHBoxLayout;
    providers->setSpacing(28);
    providers->addStretch(1);
    wechatButton_ = new ProviderButton(theme::color(theme::Role::wechat), [](QPainter &p, const QRectF &box) {
        paintIcon(p, Icon::wechat, box, theme::Role::onAccent);
    });
    wechatButton_->setObjectName(QStringLiteral("loginWechat"));
    wechatButton_->setToolTip(QStringLiteral("微信登录"));
    // The string given here goes to createQrLogin and is kept in qrProvider_, where rebuildQrView
    // compares it to pick the view; the spelling has to match there.
    connect(wechatButton_, &QAbstractButton::clicked, this,
            [this] { toolkit::startDetached(startQrLogin(QStringLiteral("wechat")), "QR sign-in"); });
    providers->addWidget(wechatButton_);
    alipayButton_ = new ProviderButton(theme::color(theme::Role::alipay), paintAlipayMark);
    alipayButton_->setObjectName(QStringLiteral("loginAlipay"));
    alipayButton_->setToolTip(QStringLiteral("支付宝登录"));
    connect(alipayButton_, &QAbstractButton::clicked, this,
            [this] { toolkit::startDetached(startQrLogin(QStringLiteral("alipay")), "QR sign-in"); });
    providers->addWidget(alipayButton_);
    providers->addStretch(1);
    other->addLayout(providers);
    return otherWays_;
}

// The QR code of a provider, with the way back to the form.
QWidget *LoginDialog::buildQrPage()
{
    qrPage_ = new QWidget;
    qrLayout_ = new QVBoxLayout(qrPage_);
    qrLayout_->setContentsMargins(0, 8, 0, 0);
    qrLayout_->setSpacing(10);
    auto *back = new ActionButton(QStringLiteral("返回其他登录方式"), ActionButton::Look::text);
    back->setObjectName(QStringLiteral("loginQrBack"));
    connect(back, &QPushButton::clicked, this, &LoginDialog::exitQrView);
    // Stays at the bottom of the page, because rebuildQrView inserts each new body at index 0,
    // above it.
    qrLayout_->addWidget(back, 0, Qt::AlignHCenter);
    return qrPage_;
}

// Only stores the text; the error line changes at the next refresh, so callers set their other
// state first and then refresh once.
void LoginDialog::setError(std::optional<QString> text)
{
    error_ = std::move(text);
}

// Three forms come out of the two flags. Registration shows the code row, the password and its
// repetition; the code tab shows the code row with its note; the password tab shows the password
// with its note. For example, with registering false and codeTab true, password_ gets false ||
// !true, so it is hidden. Calling this repeatedly is harmless, as it computes everything from the
// state.
void LoginDialog::refresh()
{
    const bool registering = mode_ == Mode::registering;
    const bool codeTab = tabs_->currentIndex() == 1;
    title_.title->setText(registering ? QStringLiteral("注册") : QStringLiteral("登录"));
    title_.close->setEnabled(!busy_);
    formPage_->setVisible(!qrSession_);
    qrPage_->setVisible(qrSession_.has_value());

    tabs_->setVisible(!registering);
    tabs_->setEnabled(!busy_);
    const bool showCode = registering || codeTab;
    codeRow_->setVisible(showCode);
    codeNote_->setVisible(!registering && codeTab);
    password_->setVisible(registering || !codeTab);
    password_->setPlaceholderText(registering ? QStringLiteral("设置密码（至少 6 位）") : QStringLiteral("密码"));
    passwordNote_->setVisible(!registering && !codeTab);
    confirm_->setVisible(registering);
    for (QLineEdit *field : {account_, code_, password_, confirm_})
        field->setEnabled(!busy_);

    const int seconds = countdown_->seconds();
    codeButton_->setLabel(account_rules::loginCodeButtonText(sending_, seconds));
    // sending_ covers the request itself and the seconds cover the wait after it: with 30 seconds
    // left the button is disabled even though nothing is being sent.
    codeButton_->setEnabled(!sending_ && seconds == 0 && !busy_);

    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
    mainButton_->setLabel(registering ? QStringLiteral("注册") : QStringLiteral("登录"));
    mainButton_->setBusy(busy_);
    modeLink_->setLabel(registering ? QStringLiteral("已有账号？去登录") : QStringLiteral("还没有账号？去注册"));
    modeLink_->setEnabled(!busy_);
    otherWays_->setVisible(!registering);
    // creating_ blocks the provider buttons but not the form, which stays usable while a QR
    // session is being fetched.
    wechatButton_->setEnabled(!busy_ && !creating_);
    alipayButton_->setEnabled(!busy_ && !creating_);
    // The pages and modes differ in height, and sizeHint takes its height from the content, so the
    // layout must ask for it again.
    updateGeometry();
    emit stateChanged();
}

void LoginDialog::switchMode()
{
    if (busy_)
        return;
    // The account text and the current tab are kept: whoever returns from registration finds the
    // tab chosen before. The secrets and the code are cleared below, so nothing typed for one mode
    // is submitted in the other.
    mode_ = mode_ == Mode::login ? Mode::registering : Mode::login;
    setError(std::nullopt);
    password_->clear();
    confirm_->clear();
    code_->clear();
    refresh();
}

QCoro::Task<> LoginDialog::sendCode()
{
    // The same three conditions that disable the button, repeated because this can also be called
    // directly.
    if (sending_ || countdown_->seconds() > 0 || busy_)
        co_return;
    const QString account = account_->text().trimmed();
    if (auto problem = account_rules::checkCodeRequest(account)) {
        setError(problem);
        refresh();
        account_ui::focusEmptyField({account_});
        co_return;
    }
    sending_ = true;
    setError(std::nullopt);
    // The code comes next: the focus waits in its field (the button is disabled while it sends).
    code_->setFocus(Qt::OtherFocusReason);
    refresh();
    // Used for success and failure alike: an empty failure clears the error line. sending_ falls
    // before refresh, so that the button is computed from the new state. It captures this without
    // a guard and is valid only while the dialog exists.
    const std::function<void(std::optional<QString>)> done = [this](std::optional<QString> failure) {
        setError(std::move(failure));
        sending_ = false;
        refresh();
    };
    co_await account_ui::sendVerificationCode(this, countdown_, account, done);
}

QCoro::Task<> LoginDialog::submit()
{
    if (busy_)
        co_return;
    // A snapshot of the fields, used for both the check and the request. The values are positional
    // and must follow the member order of LoginForm. The account and the code are trimmed later;
    // the passwords are sent exactly as typed.
    const account_rules::LoginForm form{mode_ == Mode::registering, tabs_->currentIndex() == 1,
                                        account_->text(),           code_->text(),
                                        password_->text(),          confirm_->text()};
    // The form's own check comes before the fields are disabled for the request: a problem it
    // finds leaves the focus where it was, or moves it into the empty field at fault.
    if (const std::optional<QString> problem = account_rules::checkLogin(form)) {
        setError(problem);
        refresh();
        account_ui::focusEmptyField({account_, code_, password_, confirm_});
        co_return;
    }
    busy_ = true;
    setError(std::nullopt);
    refresh();
    QPointer<LoginDialog> self(this);
    // Taken before the await, since the lookup needs a living dialog while finishSignIn may need
    // the navigator after the dialog has closed.
    QPointer<toolkit::RootNavigator> navigator = toolkit::RootNavigator::of(this);
    const QString account = form.account.trimmed();
    const QString code = form.code.trimmed();
    // The captures by reference point into this coroutine's own frame, which lasts until
    // submitFailure has been awaited. registering is tested first because the hidden tab bar keeps
    // its index: codeTab can be true during a registration too.
    const std::function<QCoro::Task<>()> signIn = [&] {
        AuthService &auth = AuthService::instance();
        if (form.registering)
            return auth.registerAccount(account, code, form.password);
        if (form.codeTab)
            return auth.loginByCode(account, code);
        return auth.login(account, form.password);
    };
    const std::optional<QString> failure = co_await account_ui::submitFailure(signIn);
    if (!failure) {
        // busy_ stays true here, so the form remains locked until finishSignIn closes the dialog.
        co_await finishSignIn(self, navigator, false);
        co_return;
    }
    if (!self || !self->shown())
        co_return;
    // The fields come back enabled, and with them the focus of the one that was being typed in.
    setError(failure);
    busy_ = false;
    refresh();
}

QCoro::Task<> LoginDialog::finishSignIn(QPointer<LoginDialog> dialog, QPointer<toolkit::RootNavigator> navigator,
                                        bool fromQr)
{
    AuthService &auth = AuthService::instance();
    try {
        // The sign-in has already succeeded at this point, so a failure to load the record is
        // swallowed instead of being shown as a failed login; the welcome then falls back to an
        // empty name if none is known.
        co_await auth.refreshMe();
    } catch (...) {}
    toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("login_success")), "login_success");
    // Checked after the last await that precedes a use of the dialog. If it was closed meanwhile
    // the user is still signed in, but gets neither the welcome nor the bind prompt.
    if (!dialog || !dialog->shown())
        co_return;
    dialog->finish(true);
    showAppToast(QStringLiteral("欢迎，") + auth.nickname().value_or(QString()), AppToastKind::success);
    // An empty string counts as missing, just like no value.
    const bool noPhone = !auth.phone() || auth.phone()->isEmpty();
    const bool noEmail = !auth.email() || auth.email()->isEmpty();
    // The bind prompt opens on the navigator, which outlives the closed dialog.
    if (fromQr && noPhone && noEmail && navigator)
        co_await showBindAccountDialog(navigator);
}

QCoro::Task<> LoginDialog::startQrLogin(QString provider)
{
    if (busy_ || creating_)
        co_return;
    // A flag of its own rather than busy_, as only the provider buttons have to wait for it.
    creating_ = true;
    setError(std::nullopt);
    refresh();
    QPointer<LoginDialog> self(this);
    std::optional<QrSession> session;
    std::optional<QString> failure;
    try {
        session = co_await AuthService::instance().createQrLogin(provider);
    } catch (const std::exception &error) {
        // Kept as text instead of being handled here, so success and failure pass through the same
        // check of the dialog below.
        failure = failureText(error);
    }
    if (!self || !self->shown())
        co_return;
    creating_ = false;
    if (failure) {
        setError(failure);
        refresh();
        co_return;
    }
    // The session, the provider and the expiry are set before rebuildQrView, which chooses what to
    // build from them, and before refresh, which swaps the pages.
    qrSession_ = session;
    qrProvider_ = provider;
    expired_ = false;
    poller_->start(session->state);
    rebuildQrView();
    refresh();
}

// Stops the polling before the session is dropped, so no further question is asked for a code the
// user has left. qrProvider_ is kept on purpose of restartQr, which reads it right after this
// call.
void LoginDialog::exitQrView()
{
    poller_->stop();
    qrSession_.reset();
    expired_ = false;
    rebuildQrView();
    refresh();
}

void LoginDialog::restartQr()
{
    // Drops the old session first, so the form shows again until the new code has arrived; if
    // fetching it fails, the error appears there.
    exitQrView();
    if (qrProvider_)
        toolkit::startDetached(startQrLogin(*qrProvider_), "QR sign-in");
}

QCoro::Task<> LoginDialog::onQrAnswer(QrPollResult result)
{
    // An answer may still arrive after the dialog was closed; it is ignored, even an authorized
    // one.
    if (!shown())
        co_return;
    if (result.isAuthorized()) {
        const QPointer<LoginDialog> self(this);
        const QPointer<toolkit::RootNavigator> navigator = toolkit::RootNavigator::of(this);
        co_await finishSignIn(self, navigator, true);
        co_return;
    }
    // An expired code keeps qrSession_, so the QR page stays and offers a restart. A failed one
    // clears it, which brings back the form with the error on it. Any other status changes nothing
    // here.
    if (result.status == QLatin1String("expired")) {
        expired_ = true;
        rebuildQrView();
        refresh();
    } else if (result.status == QLatin1String("failed")) {
        setError(result.message.value_or(QStringLiteral("授权失败，请重试")));
        qrSession_.reset();
        expired_ = false;
        rebuildQrView();
        refresh();
    }
}

void LoginDialog::rebuildQrView()
{
    if (qrBody_) {
        // This can run from a click on the restart button inside qrBody_, by way of restartQr and
        // exitQrView; a plain delete would destroy the sender while its signal is still being
        // delivered.
        kit::discard(qrBody_);
        qrBody_ = nullptr;
    }
    // Without a session the page holds just the back button, and refresh hides it as a whole.
    if (!qrSession_)
        return;
    qrBody_ = new QWidget;
    auto *column = new QVBoxLayout(qrBody_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // A copy, because the browser button's handler below captures it and must not depend on
    // qrSession_, which can be reset.
    const QString content = qrSession_->qrContent;
    const theme::Role muted = theme::Role::mutedText;
    if (qrProvider_ == QLatin1String("wechat")) {
        // Replacing the web view by this notice takes it off the page, so an outdated code cannot
        // be scanned from it.
        if (expired_) {
            column->addWidget(kit::iconLabel(Icon::qr, 56), 0, Qt::AlignHCenter);
            QLabel *gone = kit::label(QStringLiteral("登录已过期，请重新获取"), 14, muted);
            gone->setObjectName(QStringLiteral("loginQrExpired"));
            column->addWidget(gone, 0, Qt::AlignHCenter);
            auto *again = new ActionButton(QStringLiteral("重新获取"), ActionButton::Look::filled);
            again->setObjectName(QStringLiteral("loginQrRestart"));
            connect(again, &QPushButton::clicked, this, &LoginDialog::restartQr);
            column->addWidget(again, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(new WechatAuthWebView(content), 0, Qt::AlignHCenter);
            QLabel *lines =
                kit::label(QStringLiteral("用手机微信扫码，或在已登录的微信里确认\n授权后自动登录，未注册会自动创建账号"),
                           12, muted);
            lines->setAlignment(Qt::AlignCenter);
            column->addWidget(lines);
            auto *browser = new ActionButton(QStringLiteral("扫码没反应？在浏览器中打开"), ActionButton::Look::text);
            browser->setObjectName(QStringLiteral("loginQrBrowser"));
            browser->setFont(kit::font(12));
            connect(browser, &QPushButton::clicked, this, [content] {
                // The address is passed as a parameter so that it lives in the coroutine's frame;
                // the lambda object itself is gone after this statement.
                toolkit::startDetached([](QString url) -> QCoro::Task<> { co_await openExternalUrl(url); }(content),
                                       "open sign-in page");
            });
            column->addWidget(browser, 0, Qt::AlignHCenter);
        }
    } else {
        const QString name = account_rules::providerName(qrProvider_.value_or(QString()));
        // Unlike the WeChat branch, this view receives expired_ and the restart action itself. It
        // gets the flag at construction, which is why onQrAnswer rebuilds the body when the code
        // expires.
        column->addWidget(new QrPollView(content,
                                         QStringLiteral("请用手机") + name + QStringLiteral("扫码授权\n")
                                             + QStringLiteral("授权后自动登录，未注册会自动创建账号"),
                                         expired_, [this] { restartQr(); }));
    }
    qrLayout_->insertWidget(0, qrBody_);
}
