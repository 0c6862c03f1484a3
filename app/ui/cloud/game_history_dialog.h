#pragma once
// "对局历史": the signed-in user's cloud records page by page. A tap opens a record for review
// (the dialog answers a GameHistoryPick); each row shares or deletes its record. The rows are a
// list model painted by a delegate (game_history_list.h): a long history costs only its records.

#include "services/records/cloud_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class GameHistoryModel;
class RowListView;
class QVBoxLayout;

struct GameHistoryPick {
    QString sgf;  // never empty
    qint64 id = 0;
    std::optional<QString> humanColor;
};
Q_DECLARE_METATYPE(GameHistoryPick)

class GameHistoryDialog : public QWidget {
    Q_OBJECT
public:
    explicit GameHistoryDialog(std::function<void(qint64)> onDeleted, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {560, QWidget::sizeHint().height()}; }

    const QList<GameRecordSummary> &items() const;
    bool loading() const { return loading_; }
    // The list of rows (shown once the first page is in).
    RowListView *list() const { return list_; }

    QCoro::Task<> loadFirst();
    QCoro::Task<> loadMore();
    QCoro::Task<> open(GameRecordSummary record);
    QCoro::Task<> share(GameRecordSummary record);
    QCoro::Task<> remove(GameRecordSummary record);

private:
    void rebuild();
    void updateMore();
    // "加载更多" leaves the row that holds it before that row goes (with the last page, or the rows).
    void takeBackMore();
    void rowPressed(const QModelIndex &index, int control);

    std::function<void(qint64)> onDeleted_;
    GameHistoryModel *model_ = nullptr;
    RowListView *list_ = nullptr;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool opening_ = false;
    std::optional<QString> error_;
    int page_ = 0;
    int totalPages_ = 1;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QPushButton *more_ = nullptr;
};

// Without a token the sign-in comes first ("登录后即可查看云端对局历史"); answers the chosen record,
// or none.
QCoro::Task<std::optional<GameHistoryPick>> showGameHistoryDialog(QWidget *context,
                                                                  std::function<void(qint64)> onDeleted);
