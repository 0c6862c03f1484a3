#pragma once
// The rows of "对局历史": the records loaded so far as a list model, and the delegate that paints a
// row (the human's stone, board size, opponent, result, date and counts, share and delete) in a
// RowListView. A record is its summary until its row comes into sight; nothing is kept per row.

#include "services/records/cloud_records.h"
#include "ui/kit/row_list_view.h"

#include <QAbstractListModel>
#include <QSet>

class QPushButton;

// The second line's parts, in order ("2026-03-05 14:07", "120 手", "恶手 2", "失误 3").
QStringList historyDetailTexts(const GameRecordSummary &summary);

// The row under the records that holds "加载更多" (`button`), for the list to show there.
QWidget *historyMoreRow(QPushButton *button);

class GameHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The display role is what the row shows, as one line of text.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<GameRecordSummary> &records() const { return records_; }
    bool contains(qint64 id) const { return ids_.contains(id); }
    // The record of a row; null for the row under the records that holds "加载更多".
    const GameRecordSummary *record(const QModelIndex &index) const;
    QModelIndex moreRow() const;

    void setRecords(QList<GameRecordSummary> records);
    // Adds records under the ones listed, before "加载更多".
    void append(const QList<GameRecordSummary> &records);
    void removeRecord(qint64 id);
    // Whether a row for "加载更多" follows the records.
    void setHasMore(bool more);

private:
    QList<GameRecordSummary> records_;
    QSet<qint64> ids_;  // of records_
    bool more_ = false;
};

class GameHistoryRowDelegate : public RowListDelegate {
    Q_OBJECT
public:
    // What a row offers, in the order Tab takes them.
    enum Control { open, share, remove };

    using RowListDelegate::RowListDelegate;

    int rowHeight(const QModelIndex &index, int width) const override;
    QList<RowControl> controls(const QModelIndex &index, int width) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Places;
    Places placesFor(const QModelIndex &index, const GameRecordSummary &record, int width) const;

    mutable ButtonPictures buttons_;
};
