#pragma once
// "成长报告": the signed-in user's last 90 days of cloud records in figures and charts.

#include "services/records/cloud_records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

class GrowthReportDialog : public QWidget {
    Q_OBJECT
public:
    explicit GrowthReportDialog(QWidget *parent = nullptr);
    QSize sizeHint() const override;

    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }

    // Loads the statistics (again); an expired sign-in closes the report and asks for a login.
    QCoro::Task<> load();

private:
    void rebuild();
    QWidget *buildReport(const GrowthStats &stats);

    std::optional<GrowthStats> stats_;
    bool loading_ = true;
    std::optional<QString> error_;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
};

// Without a token the sign-in comes first ("登录后即可查看成长报告"); then the report, modal.
// Completes when it closes.
QCoro::Task<> showGrowthReportDialog(QWidget *context);
