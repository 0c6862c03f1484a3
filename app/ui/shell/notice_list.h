#pragma once
// The rows of "消息": the notices as a list model (unread first, a section line, then the read
// ones) and the delegate that measures and paints a notice in a RowListView: tag, title and date,
// the content, a link's QR code, "查看详情" and "知道了". A row's texts are laid out when it is
// measured or comes into sight; what it measured is kept with the notice until its texts change.

#include "services/notices/notices.h"
#include "ui/kit/row_list_view.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>

#include <vector>

class NoticeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // What the delegate measured of a notice at a width (-1: nothing).
    struct Measured {
        int width = -1;
        int titleHeight = 0;
        int contentHeight = 0;
        int height = -1;  // the row's, without a divider (-1: not yet)
    };
    // A row: a notice, or the line over the read ones.
    struct Row {
        bool section = false;
        Notice notice;
        // At the last two widths: the list's rows are as wide with a scroll bar beside them as
        // without one, and a change of the list passes through both.
        mutable Measured measured[2];
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The display role is the row's text: a notice's title and content, the section's line.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const Row &row(int at) const { return rows_[at]; }
    // The notices in the order listed.
    const QList<Notice> &entries() const { return entries_; }

    // Lists `unread` and then, under the section line, `read`. A notice whose texts did not change
    // keeps what was measured of it.
    void setNotices(const QList<Notice> &unread, const QList<Notice> &read);

private:
    std::vector<Row> rows_;
    QList<Notice> entries_;
    int unreadCount_ = 0;
};

class NoticeRowDelegate : public RowListDelegate {
    Q_OBJECT
public:
    enum Control { details, gotIt };

    using RowListDelegate::RowListDelegate;

    int rowHeight(const QModelIndex &index, int width) const override;
    QList<RowControl> controls(const QModelIndex &index, int width) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How many times a notice's texts were laid out to measure its row.
    int measured() const { return measured_; }

private:
    struct Places;
    Places placesFor(const NoticeListModel::Row &row, int width) const;
    // Paints a notice (without the divider above it) with its top left at the painter's origin.
    void paintNotice(QPainter *painter, const NoticeListModel::Row &row, const Places &at,
                     const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // What is known of the row at `width`, its texts measured.
    NoticeListModel::Measured &measure(const NoticeListModel::Row &row, int width) const;
    QSize buttonSize(Control control) const;
    int hintHeight(int width) const;

    mutable ButtonPictures buttons_;
    mutable QCache<QString, QPixmap> codes_{32};  // pictures of the QR codes in sight, a few kept
    mutable int hintWidth_ = -1;
    mutable int hintHeight_ = 0;
    mutable int measured_ = 0;
};

// A link the centre opens in the browser (http and https); any other is only shown as a code.
bool noticeOpensInBrowser(const QString &link);
