// The profile's section of bound WeChat and Alipay identities, and the QR binding dialog.
#include "ui/account/profile_dialog.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include "services/backend/user_facing_error.h"
#include "services/desktop/url_opener.h"
#include "toolkit/tasks.h"
#include "ui/account/account_rules.h"
#include "ui/account/qr_poll_view.h"
#include "ui/account/qr_poller.h"
#include "ui/account/wechat_auth_webview.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_tooltip.h"
#include "ui/kit/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using kit::ActionButton;

namespace {

// Ties a provider's key to its badge colour. The same key is matched against
// BoundIdentity::provider, forms the object names of the row and is handed to bind() and unbind().
struct Provider {
    const char *key;
    theme::Role badge;
};
// The order here is the order of the rows. Each entry gets a row whether it is bound or not, and a
// bound identity whose provider is not listed gets none.
const Provider kProviders[] = {{"wechat", theme::Role::wechat}, {"alipay", theme::Role::alipay}};

// The provider's round badge, 26 across.
class Badge : public QWidget {
public:
    Badge(QString provider, theme::Role color) : provider_(std::move(provider)), color_(color) { setFixedSize(26, 26); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(color_));
        p.drawEllipse(QRectF(rect()));
        // Any key other than "wechat" is drawn with the character 支, so a further entry in
        // kProviders needs a branch of its own here.
        if (provider_ == QLatin1String("wechat")) {
            // Taking 5 off each side of the 26 wide circle leaves a 16 by 16 icon.
            paintIcon(p, Icon::wechat, QRectF(rect()).adjusted(5, 5, -5, -5), theme::Role::onAccent);
        } else {
            // Text is drawn with the pen, which was switched off for the circle, so it has to be
            // set again or the character would not appear.
            p.setPen(theme::color(theme::Role::onAccent));
            p.setFont(kit::font(14, QFont::Bold));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("支"));
        }
    }

private:
    QString provider_;
    theme::Role color_;
};

// The confirmation before an unbind: true for "解绑", false for "取消", none for a click beside.
class UnbindConfirm : public account_ui::AccountDialog {
public:
    explicit UnbindConfirm(const QString &name)
    {
        setObjectName(QStringLiteral("unbindConfirm"));
        setMaximumWidth(320);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(22, 18, 22, 16);
        column->setSpacing(12);
        column->addWidget(kit::label(QStringLiteral("解绑") + name + QStringLiteral("？"), 17, theme::Role::text,
                                     QFont::DemiBold));
        QLabel *text = kit::label(QStringLiteral("解绑后将无法再用") + name + QStringLiteral("扫码登录本账号。"), 14,
                                  theme::Role::secondaryText);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        auto *cancel = new ActionButton(QStringLiteral("取消"), ActionButton::Look::text);
        cancel->setObjectName(QStringLiteral("unbindCancel"));
        // unbind() reads the answer with toBool(), so this false and the empty answer of a click
        // beside both leave the identity bound.
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        actions->addWidget(cancel);
        auto *confirm = new ActionButton(QStringLiteral("解绑"), ActionButton::Look::danger);
        confirm->setObjectName(QStringLiteral("unbindConfirmButton"));
        connect(confirm, &QPushButton::clicked, this, [this] { finish(true); });
        actions->addWidget(confirm);
        column->addLayout(actions);
    }
    // The width is held at 320 whatever the name's length; the wrapped text can then only add
    // height.
    QSize sizeHint() const override { return {320, AccountDialog::sizeHint().height()}; }
};

}  // namespace

// Builds the section afresh from identities_ and returns it without a parent, so the caller has to
// place it. The rows are a snapshot: after a bind or unbind they change through loadIdentities()
// and a rebuild, not by themselves.
QWidget *ProfileDialog::identitySection()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("profileIdentities"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(8);
    column->addWidget(kit::label(QStringLiteral("第三方登录"), 14, theme::Role::text, QFont::Bold));
    // Not loaded yet differs from loaded but empty: the first shows the spinner, an empty list
    // shows both rows as unbound.
    if (!identities_) {
        auto *spinner = new Spinner(18);
        spinner->setObjectName(QStringLiteral("identitiesLoading"));
        column->addWidget(spinner);
        return box;
    }
    for (const Provider &provider : kProviders) {
        const QString key = QString::fromLatin1(provider.key);
        const QString name = account_rules::providerName(key);
        // Points into identities_, which loadIdentities() replaces, so it may be used only while
        // the row is being built.
        const BoundIdentity *identity = nullptr;
        for (const BoundIdentity &candidate : *identities_)
            if (candidate.provider == key) {
                identity = &candidate;
                break;
            }
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new Badge(key, provider.badge));
        // A bound identity without a nickname still has to read as bound, hence the fallback text.
        const QString text =
            identity ? name + QStringLiteral(" · ") + identity->extNickname.value_or(QStringLiteral("已绑定"))
                     : name + QStringLiteral(" · 未绑定");
        QLabel *label = kit::label(text, 14, identity ? theme::Role::text : theme::Role::mutedText);
        label->setObjectName(QStringLiteral("identity_") + key);
        // The label's own text may be cut below, so the whole text is kept in a property and in
        // the tooltip.
        label->setProperty("fullText", text);
        label->setMinimumWidth(40);
        // With the width hint ignored, a long nickname cannot widen the dialog; the label takes
        // what the row leaves, down to 40.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The cut needs the label's own font, so the label is made first. The limit is a fixed 200
        // pixels and does not follow the label's real width.
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 200));
        label->setToolTip(plainToolTip(text));
        row->addWidget(label, 1);
        auto *action =
            new ActionButton(identity ? QStringLiteral("解绑") : QStringLiteral("绑定"), ActionButton::Look::text);
        action->setObjectName(QStringLiteral("identityAction_") + key);
        if (identity)
            theme::setLook(action, "dangerText");
        action->setEnabled(!saving_);
        // The click handler gets this copy and not the pointer, which could dangle by the time of
        // the click.
        const bool bound = identity != nullptr;
        connect(action, &QPushButton::clicked, this,
                [this, key, bound] { toolkit::startDetached(bound ? unbind(key) : bind(key), "bound identity"); });
        row->addWidget(action);
        column->addLayout(row);
    }
    return box;
}

// Fetches the list, replaces identities_ as a whole and rebuilds the dialog. A failed fetch also
// sets identities_, which is what ends the spinner.
QCoro::Task<> ProfileDialog::loadIdentities()
{
    // The dialog may be destroyed while the request is out, so after the co_await no member may be
    // touched before self is checked.
    QPointer<ProfileDialog> self(this);
    QList<BoundIdentity> list;
    try {
        list = co_await AuthService::instance().listIdentities();
    } catch (...) {
        list.clear();  // both rows then show unbound; nothing is reported
    }
    // The dialog can also still exist but be closed already; then there is nothing to redraw.
    if (!self || !self->shown())
        co_return;
    identities_ = list;
    rebuild();
}

// Asks first, then calls the backend, then reloads the list. The provider is taken by value
// because the coroutine runs on after the caller's string is gone.
QCoro::Task<> ProfileDialog::unbind(QString provider)
{
    QPointer<ProfileDialog> self(this);
    const QString name = account_rules::providerName(provider);
    auto *confirm = new UnbindConfirm(name);
    const QVariant answer = co_await account_ui::showRoute(this, confirm, true);
    // The order matters: self is tested before shown() is called through it. The dialog may have
    // gone while the question was open.
    if (!answer.toBool() || !self || !self->shown())
        co_return;
    try {
        co_await AuthService::instance().unbindIdentity(provider);
    } catch (const std::exception &error) {
        // A failure leaves identities_ untouched, so the row keeps its unbind button and the user
        // can try again.
        if (self && self->shown())
            showAppToast(failureText(error), AppToastKind::error);
        co_return;
    }
    if (!self || !self->shown())
        co_return;
    showAppToast(QStringLiteral("已解绑"), AppToastKind::success);
    toolkit::startDetached(loadIdentities(), "bound identities");
}

// Leaves the whole binding to BindQrDialog and waits for its answer: true once the backend reports
// the session authorised, false from the close button. Only true leads to the toast and the
// reload.
QCoro::Task<> ProfileDialog::bind(QString provider)
{
    QPointer<ProfileDialog> self(this);
    auto *dialog = new BindQrDialog(provider, account_rules::providerName(provider));
    const QVariant answer = co_await account_ui::showRoute(this, dialog, true);
    if (!answer.toBool() || !self || !self->shown())
        co_return;
    showAppToast(QStringLiteral("绑定成功"), AppToastKind::success);
    toolkit::startDetached(loadIdentities(), "bound identities");
}

// Builds the fixed frame and starts the first session. From then on session_, error_ and expired_
// are the dialog's state: create() and onAnswer() change them and rebuild() turns them into the
// visible body.
BindQrDialog::BindQrDialog(QString provider, QString name, QWidget *parent)
    : AccountDialog(parent), provider_(std::move(provider)), name_(std::move(name))
{
    setObjectName(QStringLiteral("bindQrDialog"));
    setMaximumWidth(320);
    // As a child of the dialog the poller is destroyed with it, and an answer still under way then
    // goes nowhere.
    poller_ = new QrPoller([](QString state) { return AuthService::instance().pollBindQr(std::move(state)); }, this);
    connect(poller_, &QrPoller::answered, this, &BindQrDialog::onAnswer);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    account_ui::TitleRow title =
        account_ui::titleRow(Icon::qr, QStringLiteral("绑定") + name_, this, QStringLiteral("bindQr"));
    connect(title.close, &QAbstractButton::clicked, this, [this] { finish(false); });
    column->addLayout(title.layout);
    // Has to exist before rebuild() and create() run, since each rebuild puts its new body into
    // this layout.
    bodyLayout_ = new QVBoxLayout;
    column->addLayout(bodyLayout_, 1);
    rebuild();
    toolkit::startDetached(create(), "bind QR");
}

// Starts a session, and serves the retry, refresh and restart buttons as well. With error_ and
// session_ both empty the first rebuild shows the spinner; the last one shows the code or the
// error.
QCoro::Task<> BindQrDialog::create()
{
    error_.reset();
    expired_ = false;
    // The old session goes first: its late answers must not act on the new one.
    poller_->stop();
    session_.reset();
    rebuild();
    QPointer<BindQrDialog> self(this);
    std::optional<QrSession> created;
    // The failure is kept until after the try block so that one check of the dialog stands before
    // both outcomes.
    std::optional<QString> failure;
    try {
        created = co_await AuthService::instance().createBindQr(provider_);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self || !self->shown())
        co_return;
    if (failure) {
        error_ = failure;
    } else {
        // Set before polling starts, because onAnswer() drops answers while there is no session.
        session_ = created;
        poller_->start(created->state);
    }
    rebuild();
}

void BindQrDialog::onAnswer(const QrPollResult &result)
{
    // There is no session between create() clearing the old one and the new one arriving, nor
    // after a failure; an answer in that time is dropped.
    if (!shown() || !session_)
        return;
    if (result.isAuthorized()) {
        finish(true);
    } else if (result.status == QLatin1String("expired")) {
        // The session is kept, unlike after a failure: rebuild() needs it to choose the provider's
        // expired form instead of the spinner.
        expired_ = true;
        rebuild();
    } else if (result.status == QLatin1String("failed")) {
        error_ = result.message.value_or(QStringLiteral("绑定失败，请重试"));
        // rebuild() shows the error only when there is no session, so leaving it set would hide
        // the message.
        session_.reset();
        rebuild();
    }
}

// Replaces the whole body by the current state: no session and no error is the spinner, an error
// without a session is the message with a retry, and a session is shown in the provider's own way.
void BindQrDialog::rebuild()
{
    if (body_) {
        // The retry, refresh and restart buttons sit in this body and their clicks lead here
        // through create(). A plain delete would destroy a button while its click is still being
        // delivered.
        kit::discard(body_);
    }
    body_ = new QWidget;
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const theme::Role muted = theme::Role::mutedText;
    if (!session_ && !error_) {
        column->addWidget(new Spinner(24), 0, Qt::AlignHCenter);
    } else if (!session_) {
        // error_ surely holds a text here: the branch above took the case where both are empty.
        QLabel *text = kit::label(*error_, 13, theme::Role::danger);
        text->setObjectName(QStringLiteral("bindQrError"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *retry = new ActionButton(QStringLiteral("重试"), ActionButton::Look::filled);
        retry->setObjectName(QStringLiteral("bindQrRetry"));
        connect(retry, &QPushButton::clicked, this, [this] { toolkit::startDetached(create(), "bind QR"); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    } else if (provider_ != QLatin1String("wechat")) {
        // Here qrContent is drawn as a code, and QrPollView shows the expired state itself. For
        // WeChat the same field is a page address, opened in a web view.
        column->addWidget(new QrPollView(session_->qrContent,
                                         QStringLiteral("请用手机") + name_ + QStringLiteral("扫码授权"), expired_,
                                         [this] { toolkit::startDetached(create(), "bind QR"); }),
                          0, Qt::AlignHCenter);
    } else if (expired_) {
        // The web view is not kept once the session has expired; the message and the restart
        // button take its place.
        QLabel *gone = kit::label(QStringLiteral("授权已过期，请重新获取"), 14, muted);
        gone->setObjectName(QStringLiteral("bindQrExpired"));
        column->addWidget(gone, 0, Qt::AlignHCenter);
        auto *again = new ActionButton(QStringLiteral("重新获取"), ActionButton::Look::filled);
        again->setObjectName(QStringLiteral("bindQrRestart"));
        connect(again, &QPushButton::clicked, this, [this] { toolkit::startDetached(create(), "bind QR"); });
        column->addWidget(again, 0, Qt::AlignHCenter);
    } else {
        // A copy for the click handler, since session_ may be reset or replaced before the click.
        const QString content = session_->qrContent;
        column->addWidget(new WechatAuthWebView(content), 0, Qt::AlignHCenter);
        QLabel *hint = kit::label(QStringLiteral("用手机微信扫码，或在已登录的微信里确认"), 12, muted);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        auto *browser = new ActionButton(QStringLiteral("扫码没反应？在浏览器中打开"), ActionButton::Look::text);
        browser->setFont(kit::font(12));
        connect(browser, &QPushButton::clicked, this, [content] {
            // The address goes in as a parameter because parameters are copied into the
            // coroutine's frame. A capture would live in the temporary lambda, which is gone while
            // the coroutine still waits.
            toolkit::startDetached([](QString url) -> QCoro::Task<> { co_await openExternalUrl(url); }(content),
                                   "open sign-in page");
        });
        column->addWidget(browser, 0, Qt::AlignHCenter);
    }
    bodyLayout_->addWidget(body_);
    // The states differ in size, so the surrounding layout has to ask for the size hint again.
    updateGeometry();
    emit stateChanged();
}
