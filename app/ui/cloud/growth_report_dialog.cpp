/*
 * Presents the growth statistics as a dialog that has four faces: a spinner, an error with a retry
 * button, an empty notice, or the figures and charts. The dialog starts its own request when it is
 * constructed. load() changes loading_, error_ and stats_, and rebuild() then clears the body and
 * builds the face those three fields call for. The function at the end makes sure of a login
 * first, then pushes the dialog and waits for that push to finish.
 */
#include "ui/cloud/growth_report_dialog.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/theme.h"

#include "core/number_text.h"
#include "services/account/auth_service.h"
#include "services/backend/api_exceptions.h"
#include "services/records/game_record_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/cloud/cloud_fetch.h"
#include "ui/cloud/growth_charts.h"
#include "ui/kit/balanced_label.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/labels.h"
#include "ui/kit/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QWidget *statBox(const QString &caption, const QString &value)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("growthStat"));
    // Asks Qt to paint the style sheet's background for this plain widget; the object name lets a
    // style rule pick it out.
    box->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    auto *number = kit::label(value, 24, theme::Role::accent, QFont::Bold);
    number->setObjectName(QStringLiteral("growthStatValue"));
    number->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    auto *text = kit::label(caption, 12, theme::Role::mutedText);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return box;
}

// Title and hint have different font sizes (14 and 11), so both align on the baseline. An empty
// hint adds no label, and the stretch keeps the text at the left.
QWidget *chartTitle(const QString &title, const QString &hint = {})
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(kit::label(title, 14, theme::Role::onSurface, QFont::DemiBold), 0, Qt::AlignBaseline);
    if (!hint.isEmpty())
        layout->addWidget(kit::label(hint, 11, theme::Role::mutedText), 0, Qt::AlignBaseline);
    layout->addStretch(1);
    return row;
}

}  // namespace

GrowthReportDialog::GrowthReportDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("growthReportDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    DialogTitle head = dialogTitle(Icon::trend, QStringLiteral("成长报告"), QStringLiteral("最近 90 天"));
    head.close->setObjectName(QStringLiteral("growthClose"));
    connect(head.close, &QToolButton::clicked, this, [this] { kit::closeDialog(this); });
    layout->addLayout(head.layout);
    // This container lives as long as the dialog. Only what its layout holds is exchanged, so the
    // title row and its close button survive each rebuild.
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_, 1);
    // loading_ starts out true, so this first call shows the spinner. QCoro tasks start eagerly:
    // load() already runs inside the constructor up to its first real suspension, which is why
    // body_ and bodyLayout_ must exist by now.
    rebuild();
    toolkit::startDetached(load(), "growth report");
}

QSize GrowthReportDialog::sizeHint() const
{
    const toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this);
    const int windowHeight = navigator ? navigator->height() : 900;
    // Takes 85% of the navigator's height, counting it as at least 400 and capping the result at
    // 900. A height of 800 gives 680, 1200 gives 900 instead of 1020, and 300 gives 340.
    return {560, std::min(900, int(std::max(windowHeight, 400) * 0.85))};
}

QCoro::Task<> GrowthReportDialog::load()
{
    // Clearing the error and rebuilding before the request replaces an error and its retry button
    // with the spinner while a repeated load runs.
    loading_ = true;
    error_.reset();
    rebuild();
    auto request = GameRecordService::instance().stats();
    auto fetched = co_await cloud_ui::fetchFor(this, std::move(request), cloud_ui::CloudStep::growthReport);
    // With no result the coroutine ends without touching a member, so loading_ stays true. A
    // failed request that has a text to show does get past this check.
    if (!fetched)
        co_return;
    // Both fields are replaced together: a success clears the old error, and a failure also drops
    // figures from an earlier load.
    stats_ = std::move(fetched->value);
    error_ = std::move(fetched->failure);
    loading_ = false;
    rebuild();
}

// The order of the checks decides the face. Loading comes first because stats_ may still hold the
// previous answer during a reload, and the error comes before the figures.
void GrowthReportDialog::rebuild()
{
    kit::clearLayout(bodyLayout_);
    if (loading_) {
        bodyLayout_->addStretch(1);
        bodyLayout_->addWidget(new Spinner(28), 0, Qt::AlignCenter);
        bodyLayout_->addStretch(1);
        return;
    }
    if (error_) {
        bodyLayout_->addStretch(1);
        auto *text = kit::label(*error_, 14, theme::Role::onSurface);
        text->setObjectName(QStringLiteral("growthError"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        bodyLayout_->addWidget(text);
        auto *retry = kit::textButton(QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("growthRetry"));
        connect(retry, &QPushButton::clicked, this, [this] { toolkit::startDetached(load(), "growth report"); });
        bodyLayout_->addWidget(retry, 0, Qt::AlignCenter);
        bodyLayout_->addStretch(1);
        return;
    }
    // Zero finished games would give only zeros, a dash for the rate and charts with nothing to
    // plot, so a notice takes their place.
    if (stats_ && stats_->total == 0) {
        bodyLayout_->addStretch(1);
        auto *text =
            new BalancedLabel(QStringLiteral("最近 90 天还没有下完的对局。\n"
                                             "成长报告只统计分出胜负的局；下到一半的半局仍在「对局历史」里，随时可以回看。"));
        kit::styleLabel(text, 14, theme::Role::mutedText);
        text->setObjectName(QStringLiteral("growthEmpty"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        bodyLayout_->addWidget(text);
        bodyLayout_->addStretch(1);
        return;
    }
    if (stats_)
        bodyLayout_->addWidget(buildReport(*stats_));
}

// Returns a scroll area without a parent; adding it to the body layout in rebuild() gives it one.
QWidget *GrowthReportDialog::buildReport(const GrowthStats &stats)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so it only ever needs to scroll vertically. Its
    // right margin of 8 keeps the charts clear of the scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(6);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(10);
    figures->addWidget(statBox(QStringLiteral("对局"), QString::number(stats.total)));
    figures->addWidget(statBox(QStringLiteral("胜局"), QString::number(stats.wins)));
    figures->addWidget(statBox(QStringLiteral("胜率"),
                               stats.winRate
                                   ? QString::fromStdString(fixedText(*stats.winRate * 100, 0)) + QLatin1Char('%')
                                   : QStringLiteral("—")));
    column->addLayout(figures);

    column->addWidget(chartTitle(QStringLiteral("胜率趋势"), QStringLiteral("按最近 10 局滚动计算")));
    // A rate cannot exceed 1.0, which is passed as the chart's limit; blunder counts have no such
    // ceiling, so their chart gets nullopt.
    column->addWidget(new TrendChart(growth_charts::rollingWinRate(stats.series), 1.0,
                                     theme::color(theme::Role::accent), [](double v) {
                                         return QString::number(roundHalfAway(v * 100)) + QLatin1Char('%');
                                     }));
    column->addWidget(chartTitle(QStringLiteral("恶手数趋势（每局平均）")));
    column->addWidget(new TrendChart(growth_charts::blunderPoints(stats.series), std::nullopt,
                                     theme::color(theme::Role::warning),
                                     [](double v) { return QString::fromStdString(fixedText(v, 1)); }));
    column->addWidget(chartTitle(QStringLiteral("每周对局量")));
    column->addWidget(new WeeklyBarChart(stats.series));
    auto *note = kit::label(QStringLiteral("恶手数需要复盘分析后才有数据；坚持每局复盘，曲线才准哦。"), 12,
                            theme::Role::mutedText);
    note->setWordWrap(true);
    column->addSpacing(6);
    column->addWidget(note);
    column->addStretch(1);
    // The content has its layout by now, as QScrollArea requires before setWidget(), which also
    // takes ownership of it.
    scroll->setWidget(content);
    return scroll;
}

QCoro::Task<> showGrowthReportDialog(QWidget *context)
{
    // The page may be destroyed while the login dialog is open, so after that wait only this
    // guarded pointer is used.
    QPointer<QWidget> at(context);
    if (!AuthService::instance().isLoggedIn()) {
        const bool signedIn =
            co_await showLoginDialog(context, cloud_ui::expiredLoginAnswer(cloud_ui::CloudStep::growthReport).hint);
        if (!signedIn || !at)
            co_return;
    }
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(at);
    if (!navigator)
        co_return;
    // The dialog is created only once a navigator is known, because its constructor already sends
    // the request.
    co_await navigator->push(new GrowthReportDialog());
}
