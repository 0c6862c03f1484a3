#include "ui/cloud/game_history_dialog.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/theme.h"

#include "services/account/auth_service.h"
#include "services/backend/api_exceptions.h"
#include "services/records/game_record_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/cloud/game_share_dialog.h"
#include "ui/cloud/login_prompt.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/labels.h"
#include "ui/kit/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLoginHint = QStringLiteral("登录后即可查看云端对局历史");

// A label that cuts its text with an ellipsis to the room it gets.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

}  // namespace

QStringList GameHistoryTile::detailTexts(const GameRecordSummary &s)
{
    QStringList parts;
    parts << (s.createdAt ? s.createdAt->toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
    if (s.moveCount)
        parts << QStringLiteral("%1 手").arg(*s.moveCount);
    if (s.blunderCount)
        parts << QStringLiteral("恶手 %1").arg(*s.blunderCount);
    if (s.blunderCount && s.mistakeCount)
        parts << QStringLiteral("失误 %1").arg(std::clamp(*s.mistakeCount - *s.blunderCount, 0, 999));
    return parts;
}

GameHistoryTile::GameHistoryTile(GameRecordSummary s, std::function<void()> onTap, const std::function<void()> &onShare,
                                 const std::function<void()> &onDelete, QWidget *parent)
    : QWidget(parent), onTap_(std::move(onTap)), white_(s.humanColor == QLatin1String("white"))
{
    setObjectName(QStringLiteral("historyTile"));
    if (onTap_)
        setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(50, 8, 6, 8);  // the stone is painted in the left margin
    row->setSpacing(6);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(kit::label(QStringLiteral("%1 路").arg(s.boardSize), 14, theme::Role::onSurface, QFont::Bold));
    if (s.aiRankLabel) {
        auto *opponent = new ElidedLabel(QStringLiteral("vs ") + *s.aiRankLabel);
        kit::styleLabel(opponent, 13, theme::Role::onSurface);
        titleRow->addWidget(opponent, 1);
    } else {
        titleRow->addStretch(1);
    }
    column->addLayout(titleRow);
    auto *details = new QHBoxLayout;
    details->setSpacing(10);
    const QStringList texts = detailTexts(s);
    for (int i = 0; i < texts.size(); ++i) {
        theme::Role color = theme::Role::mutedText;
        if (texts[i].startsWith(QStringLiteral("恶手")) && s.blunderCount.value_or(0) >= 1)
            color = theme::Role::warning;  // deep orange
        if (texts[i].startsWith(QStringLiteral("失误")) && s.mistakeCount.value_or(0) > s.blunderCount.value_or(0))
            color = theme::Role::caution;  // orange
        auto *part = kit::label(texts[i], 12, color);
        part->setObjectName(QStringLiteral("historyDetail"));
        details->addWidget(part);
    }
    details->addStretch(1);
    column->addLayout(details);
    row->addLayout(column, 1);
    // The result stands on the tile's middle, across both lines, before the buttons.
    if (s.humanWon) {
        auto *result = kit::label(*s.humanWon ? QStringLiteral("胜") : QStringLiteral("负"), 14,
                                  *s.humanWon ? theme::Role::accent : theme::Role::mutedText, QFont::Bold);
        result->setObjectName(QStringLiteral("historyResult"));
        row->addWidget(result, 0, Qt::AlignVCenter);
    }

    const bool isPrivate = s.isPrivate();
    auto *share =
        kit::iconButton(isPrivate ? Icon::share : Icon::link, isPrivate ? theme::Role::mutedText : theme::Role::accent,
                        isPrivate      ? QStringLiteral("分享")
                        : s.isPublic() ? QStringLiteral("已公开")
                                       : QStringLiteral("已生成分享链接"));
    share->setObjectName(QStringLiteral("historyShare"));
    connect(share, &QToolButton::clicked, this, [onShare] { onShare(); });
    row->addWidget(share);
    auto *remove = kit::iconButton(Icon::remove, theme::Role::mutedText, QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("historyDelete"));
    connect(remove, &QToolButton::clicked, this, [onDelete] { onDelete(); });
    row->addWidget(remove);
}

void GameHistoryTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

void GameHistoryTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::color(theme::Role::disabledText), 1));
    p.setBrush(white_ ? theme::color(theme::Role::onAccent) : theme::color(theme::Role::stoneBlack));
    p.drawEllipse(QPointF(24, height() / 2.0), 13, 13);
}

GameHistoryDialog::GameHistoryDialog(std::function<void(qint64)> onDeleted, QWidget *parent)
    : QWidget(parent), onDeleted_(std::move(onDeleted))
{
    setObjectName(QStringLiteral("gameHistoryDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(10);
    DialogTitle head = dialogTitle(Icon::history, QStringLiteral("对局历史"), QStringLiteral("点某局进入复盘"));
    head.close->setObjectName(QStringLiteral("historyClose"));
    connect(head.close, &QToolButton::clicked, this, [this] { kit::closeDialog(this); });
    layout->addLayout(head.layout);
    layout->addWidget(kit::divider());
    // As tall as its rows (at most 620): a short history leaves no empty band under its rows.
    setMaximumHeight(620);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_, 1);
    rebuild();
    toolkit::startDetached(loadFirst(), "cloud history");
}

void GameHistoryDialog::rebuild()
{
    rows_ = nullptr;
    more_ = nullptr;
    kit::clearLayout(bodyLayout_);
    // The spinner, an error or the empty note sit in the middle of a body of some height.
    body_->setMinimumHeight(loading_ || error_ || items_.isEmpty() ? 240 : 0);
    auto centred = [this](QWidget *widget) {
        bodyLayout_->addStretch(1);
        bodyLayout_->addWidget(widget, 0, Qt::AlignCenter);
    };
    if (loading_) {
        centred(new Spinner(24));
        bodyLayout_->addStretch(1);
        return;
    }
    if (error_) {
        auto *text = kit::label(*error_, 14, theme::Role::onSurface);
        text->setObjectName(QStringLiteral("historyError"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        centred(text);
        auto *retry = kit::textButton(QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("historyRetry"));
        connect(retry, &QPushButton::clicked, this, [this] { toolkit::startDetached(loadFirst(), "cloud history"); });
        bodyLayout_->addWidget(retry, 0, Qt::AlignCenter);
        bodyLayout_->addStretch(1);
        return;
    }
    if (items_.isEmpty()) {
        auto *text = kit::label(QStringLiteral("还没有云端对局。\n登录后下完一局会自动保存到这里。"), 14,
                                theme::Role::mutedText);
        text->setObjectName(QStringLiteral("historyEmpty"));
        text->setAlignment(Qt::AlignCenter);
        centred(text);
        bodyLayout_->addStretch(1);
        return;
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(0);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    column->addLayout(rows_);
    more_ = kit::textButton(QString());
    more_->setObjectName(QStringLiteral("historyMore"));
    connect(more_, &QPushButton::clicked, this, [this] { toolkit::startDetached(loadMore(), "cloud history"); });
    column->addWidget(more_, 0, Qt::AlignCenter);
    column->addStretch(1);
    bodyLayout_->addWidget(fittingScroll(list));
    appendRows(0);
}

void GameHistoryDialog::appendRows(int from)
{
    // Each row is built once: a further page adds its rows under the ones shown, and the scroll
    // area stays, with the place the user scrolled to.
    if (!rows_)
        return;  // not showing the list: the next full rebuild lists the rows
    QPointer<GameHistoryDialog> self(this);
    for (int i = from; i < items_.size(); ++i) {
        const GameRecordSummary record = items_[i];
        if (i > 0)
            rows_->addWidget(kit::divider());
        auto *tile = new GameHistoryTile(
            record,
            [self, record] {
                if (self && !self->opening_)
                    toolkit::startDetached(self->open(record), "open cloud record");
            },
            [self, record] {
                if (self)
                    toolkit::startDetached(self->share(record), "share cloud record");
            },
            [self, record] {
                if (self)
                    toolkit::startDetached(self->remove(record), "delete cloud record");
            });
        tile->setProperty("recordId", record.id);
        rows_->addWidget(tile);
    }
    updateMore();
}

void GameHistoryDialog::removeRow(qint64 id)
{
    if (!rows_)
        return;
    for (int i = 0; i < rows_->count(); ++i) {
        QWidget *tile = rows_->itemAt(i)->widget();
        if (!tile || tile->property("recordId").toLongLong() != id || !qobject_cast<GameHistoryTile *>(tile))
            continue;
        // The tile goes with the divider above it (the first row's: with the one below it).
        const int divider = i > 0 ? i - 1 : i + 1;
        for (int at : {std::max(i, divider), std::min(i, divider)}) {
            if (at >= rows_->count())
                continue;
            QLayoutItem *item = rows_->takeAt(at);
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        break;
    }
    updateMore();
}

void GameHistoryDialog::updateMore()
{
    if (!more_)
        return;
    more_->setVisible(page_ + 1 < totalPages_);
    more_->setText(loadingMore_ ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
}

QCoro::Task<> GameHistoryDialog::loadFirst()
{
    loading_ = true;
    error_.reset();
    rebuild();
    auto request = GameRecordService::instance().list(0);
    const auto fetched = co_await cloud_ui::fetchFor(this, std::move(request), kLoginHint);
    if (!fetched)
        co_return;
    if (const auto &page = fetched->value) {
        items_ = page->items;
        page_ = 0;
        totalPages_ = page->totalPages;
    }
    error_ = fetched->failure;
    loading_ = false;
    rebuild();
}

QCoro::Task<> GameHistoryDialog::loadMore()
{
    if (loadingMore_ || page_ + 1 >= totalPages_)
        co_return;
    QPointer<GameHistoryDialog> self(this);
    loadingMore_ = true;
    updateMore();
    // The page holding the first record not yet listed: after a deletion the backend's pages
    // have moved up, and asking for page_ + 1 would skip a record.
    const int wanted = int(items_.size()) / GameRecordService::kPageSize;
    std::optional<GameRecordPage> page;
    std::optional<QString> failure;
    try {
        page = co_await GameRecordService::instance().list(wanted);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    loadingMore_ = false;
    const int shown = int(items_.size());
    if (page) {
        QSet<qint64> listed;
        for (const GameRecordSummary &item : items_)
            listed.insert(item.id);
        for (const GameRecordSummary &item : page->items)
            if (!listed.contains(item.id))
                items_.append(item);
        page_ = std::max(page->pageNumber, wanted);
        totalPages_ = page->totalPages;
    } else {
        showAppToast(QStringLiteral("加载失败：") + *failure, AppToastKind::error);
    }
    appendRows(shown);
}

QCoro::Task<> GameHistoryDialog::open(GameRecordSummary record)
{
    if (opening_)
        co_return;
    QPointer<GameHistoryDialog> self(this);
    opening_ = true;
    std::optional<QString> sgf;
    std::optional<QString> failure;
    try {
        sgf = co_await GameRecordService::instance().detailSgf(record.id);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    if (sgf) {
        kit::closeDialog(this, QVariant::fromValue(GameHistoryPick{*sgf, record.id, record.humanColor}));
        co_return;
    }
    opening_ = false;
    showAppToast(QStringLiteral("打开失败：") + *failure, AppToastKind::error);
}

QCoro::Task<> GameHistoryDialog::share(GameRecordSummary record)
{
    QPointer<GameHistoryDialog> self(this);
    const bool changed = co_await showGameShareDialog(this, record);
    if (self && changed)
        co_await loadFirst();
}

QCoro::Task<> GameHistoryDialog::remove(GameRecordSummary record)
{
    QPointer<GameHistoryDialog> self(this);
    const bool sure =
        co_await kit::confirm(this, QStringLiteral("删除这局？"), QStringLiteral("删除后云端不再保留这局棋谱。"),
                              QStringLiteral("取消"), QStringLiteral("删除"), true);
    if (!sure || !self)
        co_return;
    std::optional<QString> failure;
    bool loginNeeded = false;
    try {
        co_await GameRecordService::instance().deleteRecord(record.id);
    } catch (const AuthRequiredException &) {
        loginNeeded = true;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    if (loginNeeded) {
        cloud_ui::openLogin(this, QStringLiteral("登录已过期，重新登录后即可管理云端棋谱"));
        co_return;
    }
    if (failure) {
        showAppToast(QStringLiteral("删除失败：") + *failure, AppToastKind::error);
        co_return;
    }
    items_.removeIf([&](const GameRecordSummary &item) { return item.id == record.id; });
    if (onDeleted_)
        onDeleted_(record.id);
    showAppToast(QStringLiteral("已删除"), AppToastKind::success);
    if (items_.isEmpty())
        rebuild();
    else
        removeRow(record.id);
}

QCoro::Task<std::optional<GameHistoryPick>> showGameHistoryDialog(QWidget *context,
                                                                  std::function<void(qint64)> onDeleted)
{
    QPointer<QWidget> at(context);
    if (!AuthService::instance().isLoggedIn()) {
        const bool signedIn = co_await cloud_ui::askForLogin(context, kLoginHint);
        if (!signedIn || !at)
            co_return std::nullopt;
    }
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(at);
    if (!navigator)
        co_return std::nullopt;
    const QVariant answer = co_await navigator->push(new GameHistoryDialog(std::move(onDeleted)));
    if (answer.canConvert<GameHistoryPick>())
        co_return answer.value<GameHistoryPick>();
    co_return std::nullopt;
}
