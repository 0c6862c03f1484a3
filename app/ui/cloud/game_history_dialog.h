#pragma once
// "对局历史": the signed-in user's cloud records page by page. A tap opens a record for review
// (the dialog answers a GameHistoryPick); each row shares or deletes its record.

#include "services/records/cloud_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

struct GameHistoryPick {
    QString sgf;  // never empty
    qint64 id = 0;
    std::optional<QString> humanColor;
};
Q_DECLARE_METATYPE(GameHistoryPick)

// One row: the human's stone, board size, opponent, result, date and counts, share and delete.
class GameHistoryTile : public QWidget {
    Q_OBJECT
public:
    // onTap empty: the row takes no taps (a record is opening).
    GameHistoryTile(GameRecordSummary summary, std::function<void()> onTap, const std::function<void()> &onShare,
                    const std::function<void()> &onDelete, QWidget *parent = nullptr);

    // The second line's parts, in order ("2026-03-05 14:07", "120 手", "恶手 2", "失误 3").
    static QStringList detailTexts(const GameRecordSummary &summary);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> onTap_;
    bool white_ = false;
};

class GameHistoryDialog : public QWidget {
    Q_OBJECT
public:
    explicit GameHistoryDialog(std::function<void(qint64)> onDeleted, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {560, QWidget::sizeHint().height()}; }

    const QList<GameRecordSummary> &items() const { return items_; }
    bool loading() const { return loading_; }

    QCoro::Task<> loadFirst();
    QCoro::Task<> loadMore();
    QCoro::Task<> open(GameRecordSummary record);
    QCoro::Task<> share(GameRecordSummary record);
    QCoro::Task<> remove(GameRecordSummary record);

private:
    void rebuild();
    // Adds the rows of items_ from `from` on.
    void appendRows(int from);
    void removeRow(qint64 id);
    void updateMore();

    std::function<void(qint64)> onDeleted_;
    QList<GameRecordSummary> items_;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool opening_ = false;
    std::optional<QString> error_;
    int page_ = 0;
    int totalPages_ = 1;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QPointer<QPushButton> more_;
};

// Without a token the sign-in comes first ("登录后即可查看云端对局历史"); answers the chosen record,
// or none.
QCoro::Task<std::optional<GameHistoryPick>> showGameHistoryDialog(QWidget *context,
                                                                  std::function<void(qint64)> onDeleted);
