/*
 * Shows the sharing state of one cloud record and sends changes of it to the record service. The
 * state is visibility_, token_ and sentNote_; apply() changes them after a successful answer, and
 * refresh() derives the switch, the texts and the link box from them. The switch calls apply()
 * with the opposite visibility, while the done button goes through finish(), which calls apply()
 * with the present one when the note still has to be saved. busy_ admits one request at a time.
 * showGameShareDialog() opens the dialog and learns of changes through onChanged.
 */
#include "ui/cloud/game_share_dialog.h"

#include "services/config/app_config.h"
#include "services/records/game_record_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/cloud/cloud_fetch.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/labels.h"
#include "ui/kit/pill_switch.h"
#include "ui/kit/plain_tooltip.h"
#include "ui/kit/spinner.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Counted in QString's UTF-16 units, so a character outside the basic plane, such as most emoji,
// uses two.
constexpr int kNoteLimit = 200;

}  // namespace

// The initialisers read record_, not the moved-from parameter, which works because record_ is
// declared before the other members. sentNote_ is trimmed since it is later compared with trimmed
// text.
GameShareDialog::GameShareDialog(GameRecordSummary record, QWidget *parent)
    : QWidget(parent), record_(std::move(record)), visibility_(record_.visibility), token_(record_.shareToken),
      sentNote_(record_.note.value_or(QString()).trimmed())
{
    setObjectName(QStringLiteral("gameShareDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 14);
    layout->setSpacing(10);
    auto *title = new QHBoxLayout;
    auto *mark = new QLabel;
    mark->setPixmap(iconPixmap(Icon::share, theme::color(theme::Role::accent), 22));
    title->addWidget(mark);
    title->addWidget(kit::label(QStringLiteral("分享这局"), 17, theme::Role::onSurface, QFont::Bold));
    title->addStretch(1);
    layout->addLayout(title);

    auto *switchRow = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(kit::label(QStringLiteral("生成分享链接"), 14, theme::Role::onSurface, QFont::Bold));
    switchLine_ = kit::label(QString(), 12, theme::Role::mutedText);
    switchLine_->setObjectName(QStringLiteral("shareSwitchLine"));
    texts->addWidget(switchLine_);
    switchRow->addLayout(texts, 1);
    switch_ = new PillSwitch(QStringLiteral("生成分享链接"));
    switch_->setObjectName(QStringLiteral("shareSwitch"));
    connect(switch_, &QAbstractButton::clicked, this, [this] {
        // The click has already toggled the button, so the old state is put back; the request
        // under way decides what it becomes. setChecked() does not emit clicked, so this cannot
        // call itself again.
        if (busy_) {
            switch_->setChecked(shared());
            return;
        }
        const bool wanted = !shared();
        switch_->setChecked(shared());  // the switch follows the answer, not the click
        toolkit::startDetached(apply(wanted ? ShareVisibility::link : ShareVisibility::ownerOnly), "share switch");
    });
    spinner_ = new Spinner(20);
    switchRow->addWidget(spinner_);
    switchRow->addWidget(switch_);
    layout->addLayout(switchRow);

    layout->addWidget(kit::label(QStringLiteral("备注（选填）"), 13, theme::Role::onSurface, QFont::DemiBold));
    auto *explain = kit::label(QStringLiteral("分享后，看到这局的人都能看到这段话"), 12, theme::Role::mutedText);
    explain->setWordWrap(true);
    layout->addWidget(explain);
    // The stored note goes in before textChanged is connected: the handler writes to noteCount_,
    // which is created further down.
    note_ = new QPlainTextEdit(record_.note.value_or(QString()));
    note_->setObjectName(QStringLiteral("shareNote"));
    note_->setFixedHeight(QFontMetrics(note_->font()).lineSpacing() * 2 + 16);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = note_->toPlainText();
        // setPlainText() emits textChanged again; that nested call finds exactly 200 units and
        // only updates the counter. For example, 30 units pasted after 190 make 220, the last 20
        // are dropped and the counter reads 200/200. The cursor is set to the end because
        // replacing the text moves it to the start.
        if (text.size() > kNoteLimit) {
            QTextCursor cursor = note_->textCursor();
            note_->setPlainText(text.left(kNoteLimit));
            cursor.setPosition(kNoteLimit);
            note_->setTextCursor(cursor);
        }
        noteCount_->setText(QStringLiteral("%1/%2").arg(note_->toPlainText().size()).arg(kNoteLimit));
    });
    layout->addWidget(note_);
    noteCount_ = kit::label(QStringLiteral("%1/%2").arg(note_->toPlainText().size()).arg(kNoteLimit), 11,
                            theme::Role::mutedText);
    layout->addWidget(noteCount_, 0, Qt::AlignRight);

    // One parent for the link and its warning, so that refresh() shows or hides both together.
    linkBox_ = new QWidget;
    auto *linkColumn = new QVBoxLayout(linkBox_);
    linkColumn->setContentsMargins(0, 0, 0, 0);
    linkColumn->setSpacing(6);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("shareLinkBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 6, 6, 6);
    link_ = kit::label(QString(), 12, theme::Role::onSurface);
    link_->setObjectName(QStringLiteral("shareLink"));
    link_->setWordWrap(true);
    link_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxRow->addWidget(link_, 1);
    auto *copy = kit::textButton(QStringLiteral("复制"));
    copy->setObjectName(QStringLiteral("shareCopy"));
    connect(copy, &QPushButton::clicked, this, [this] {
        // Builds the address again from the token, as the label may hold a shortened text.
        if (const std::optional<QString> url = shareUrl()) {
            QGuiApplication::clipboard()->setText(*url);
            showAppToast(QStringLiteral("链接已复制"), AppToastKind::info);
        }
    });
    boxRow->addWidget(copy);
    linkColumn->addWidget(box);
    auto *warning = kit::label(QStringLiteral("关掉后这个链接立刻失效；重新开启会生成新链接，旧的不再恢复"), 11,
                               theme::Role::mutedText);
    warning->setWordWrap(true);
    linkColumn->addWidget(warning);
    layout->addWidget(linkBox_);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *done = kit::textButton(QStringLiteral("完成"));
    done->setObjectName(QStringLiteral("shareDone"));
    connect(done, &QPushButton::clicked, this, [this] { toolkit::startDetached(finish(), "share dialog"); });
    buttons->addWidget(done);
    layout->addLayout(buttons);
    // Has to come last: refresh() uses the switch, spinner, note and link widgets created above.
    refresh();
}

// Depends on the token alone, while shared() depends on the visibility alone; a successful apply()
// sets both together.
std::optional<QString> GameShareDialog::shareUrl() const
{
    if (!token_)
        return std::nullopt;
    return AppConfig::siteUrl() + QStringLiteral("/g/") + *token_;
}

void GameShareDialog::refresh()
{
    // The switch stays where it is while the change is sent, the spinner beside it: a switch
    // hidden or disabled would throw the keyboard's focus to another control.
    switch_->setChecked(shared());
    spinner_->setVisible(busy_);
    switchLine_->setText(shared() ? QStringLiteral("拿到链接的人能看这局，不需要登录")
                                  : QStringLiteral("仅自己可见。别人拿到链接也打不开"));
    note_->setEnabled(shared());
    linkBox_->setVisible(shareUrl().has_value());
    if (const std::optional<QString> url = shareUrl()) {
        // At most two lines, cut with an ellipsis.
        const QFontMetrics metrics(link_->font());
        // The label wraps, so the text may take twice its width, less 20 pixels of slack: a width
        // of 300 allows 580. The floor of 120 keeps at least 220 for a label that is still very
        // narrow. The tooltip carries the full address.
        link_->setText(metrics.elidedText(*url, Qt::ElideRight, std::max(120, link_->width()) * 2 - 20));
        link_->setToolTip(plainToolTip(*url));
    }
}

QCoro::Task<> GameShareDialog::apply(ShareVisibility visibility)
{
    // The flag is tested and set before the first co_await, so a second call cannot slip in
    // between and start another request.
    if (busy_)
        co_return;
    busy_ = true;
    refresh();
    // Taken before the wait, because the field can stay editable while the request runs. sentNote_
    // must become the text that was sent, not what has been typed since.
    const QString note = note_->toPlainText().trimmed();
    auto request = GameRecordService::instance().setVisibility(record_.id, visibility, note);
    const auto fetched = co_await cloud_ui::fetchFor(this, std::move(request), cloud_ui::CloudStep::changeSharing);
    // Without an answer no member is touched.
    if (!fetched)
        co_return;
    busy_ = false;
    // On failure visibility_, token_ and sentNote_ keep their values, so refresh() shows the
    // former state and finish() can tell that the note was not saved.
    if (const std::optional<QString> &failure = fetched->failure) {
        showAppToast(*failure, AppToastKind::error);
    } else {
        visibility_ = visibility;
        token_ = *fetched->value;
        sentNote_ = note;
        if (onChanged)
            onChanged();
    }
    refresh();
}

QCoro::Task<> GameShareDialog::finish()
{
    if (busy_)
        co_return;
    // The dialog can be destroyed while apply() waits, so this pointer is tested before any member
    // is read again.
    QPointer<GameShareDialog> self(this);
    if (shared() && note_->toPlainText().trimmed() != sentNote_) {
        // Sending the present visibility changes only the note. apply() returns no result, so
        // success is read from sentNote_: with "a" stored and "b" typed, a success makes it "b"
        // and the dialog closes, a failure leaves "a" and it stays open. Text typed during the
        // wait also differs and keeps it open.
        co_await apply(visibility_);
        if (!self || note_->toPlainText().trimmed() != sentNote_)
            co_return;  // not saved: the toast says why and the typed note stays
    }
    kit::closeDialog(this);
}

QCoro::Task<bool> showGameShareDialog(QWidget *context, GameRecordSummary record)
{
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(context);
    // Without a navigator nothing is shown, and the caller gets the same false as for a dialog
    // closed without a change.
    if (!navigator)
        co_return false;
    auto *dialog = new GameShareDialog(std::move(record));
    // A change counts however the dialog closed (a click beside it too): the history must reload.
    auto changed = std::make_shared<bool>(false);
    // The callback owns a share of the flag, so it can still write to it after this coroutine has
    // ended.
    dialog->onChanged = [changed] { *changed = true; };
    co_await navigator->push(dialog);
    co_return *changed;
}
