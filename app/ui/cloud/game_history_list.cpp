/*
 * Holds the history's records as a flat list model and paints its rows, with no widget per record.
 * The model may add one last row that has no record; the list shows a real widget there, and a
 * null from record() is how the delegate tells it apart. One placement routine gives the
 * rectangles both for painting and for the controls, so what is pressed matches what is seen. Row
 * heights come from the font alone and are shared by the record rows.
 */
#include "ui/cloud/game_history_list.h"

#include "ui/kit/buttons.h"
#include "ui/kit/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The row's measures: the list keeps a gap at its right for the scroll bar, a row has margins
// round its content and leaves room at its left for the stone, its parts stand apart.
constexpr int kListRightGap = 6;
// The texts start here: the stone, centred at 24 with a radius of 13, ends at 37, which leaves 13
// pixels before them.
constexpr int kStoneRoom = 50;
constexpr int kMarginRight = 6;
constexpr int kMarginVertical = 8;
constexpr int kPartGap = 6;
constexpr int kTitleGap = 8;
constexpr int kDetailGap = 10;
constexpr int kLineGap = 3;
constexpr int kButtonSide = 34;
constexpr qreal kStoneRadius = 13;
constexpr qreal kStoneCentreX = 24;
constexpr int kDivider = 1;

QFont boardSizeFont()
{
    return row_text::font(14, QFont::Bold);
}
QFont opponentFont()
{
    return row_text::font(13);
}
QFont detailFont()
{
    return row_text::font(12);
}
QFont resultFont()
{
    return row_text::font(14, QFont::Bold);
}

QString boardSizeText(const GameRecordSummary &record)
{
    return QStringLiteral("%1 路").arg(record.boardSize);
}
// Needs humanWon to be set, as it reads the optional without a test; its callers check first.
QString resultText(const GameRecordSummary &record)
{
    return *record.humanWon ? QStringLiteral("胜") : QStringLiteral("负");
}

QString shareTip(const GameRecordSummary &record)
{
    if (record.visibility == ShareVisibility::ownerOnly)
        return QStringLiteral("分享");
    return record.visibility == ShareVisibility::everyone ? QStringLiteral("已公开") : QStringLiteral("已生成分享链接");
}

// The heights every row shares: the title line, the detail line, the row without its divider.
struct Heights {
    int title = 0;
    int detail = 0;
    int tile = 0;
};
// Measured on sample texts and not on each record's own, so the height doesn't depend on a row's
// content.
Heights measureHeights()
{
    Heights h;
    h.title = std::max(row_text::lineSize(boardSizeFont(), QStringLiteral("19 路")).height(),
                       row_text::lineSize(opponentFont(), QStringLiteral("vs 业余")).height());
    h.detail = row_text::lineSize(detailFont(), QStringLiteral("2026-03-05 14:07 手")).height();
    // The tallest of the two text lines, a button and the result. Lines of 19 and 16 give 19 + 3 +
    // 16 = 38, more than the button's 34, so the tile is 8 + 38 + 8 = 54 high.
    const int content = std::max({h.title + kLineGap + h.detail, kButtonSide,
                                  row_text::lineSize(resultFont(), QStringLiteral("胜")).height()});
    h.tile = kMarginVertical + content + kMarginVertical;
    return h;
}
// Measured once for the application's font: every row asks at each layout of the list.
const Heights &heights()
{
    static Heights measured;
    static QString measuredFor;
    const QString font = QApplication::font().key();
    // A change of the application's font changes its key, and the next call measures again.
    if (font != measuredFor) {
        measured = measureHeights();
        measuredFor = font;
    }
    return measured;
}

}  // namespace

// Placing and painting both call this and match the parts by position, so the same record must
// give the same parts in the same order. A missing date stays as an empty first part.
QStringList historyDetailTexts(const GameRecordSummary &s)
{
    QStringList parts;
    parts << (s.createdAt ? s.createdAt->toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
    if (s.moveCount)
        parts << QStringLiteral("%1 手").arg(*s.moveCount);
    if (s.blunderCount)
        parts << QStringLiteral("恶手 %1").arg(*s.blunderCount);
    // The mistake count includes the blunders, so they are taken off: 7 mistakes with 2 blunders
    // show 5. The result is held within 0 to 999, and without a blunder count no mistakes are
    // shown.
    if (s.blunderCount && s.mistakeCount)
        parts << QStringLiteral("失误 %1").arg(std::clamp(*s.mistakeCount - *s.blunderCount, 0, 999));
    return parts;
}

// A flat list: an item has no children, so a valid parent gets 0.
int GameHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(records_.size()) + (more_ ? 1 : 0);
}

QVariant GameHistoryModel::data(const QModelIndex &index, int role) const
{
    const GameRecordSummary *summary = record(index);
    if (!summary || role != Qt::DisplayRole)
        return {};
    QStringList texts{boardSizeText(*summary)};
    if (summary->aiRankLabel)
        texts << QStringLiteral("vs ") + *summary->aiRankLabel;
    if (summary->humanWon)
        texts << resultText(*summary);
    texts << historyDetailTexts(*summary);
    // Drops a missing date, which would otherwise leave a doubled space.
    texts.removeAll(QString());
    return texts.join(QLatin1Char(' '));
}

// Null for an invalid index, another model's index and the "加载更多" row. The pointer holds only
// until the records change.
const GameRecordSummary *GameHistoryModel::record(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= records_.size())
        return nullptr;
    return &records_[index.row()];
}

// With 20 records in rows 0 to 19 this is row 20.
QModelIndex GameHistoryModel::moreRow() const
{
    return more_ ? index(int(records_.size())) : QModelIndex();
}

// Leaves more_ as it was; the caller sets it afterwards through setHasMore. ids_ is refilled here,
// as contains and removeRecord depend on it matching records_.
void GameHistoryModel::setRecords(QList<GameRecordSummary> records)
{
    beginResetModel();
    records_ = std::move(records);
    ids_.clear();
    for (const GameRecordSummary &record : std::as_const(records_))
        ids_.insert(record.id);
    endResetModel();
}

void GameHistoryModel::append(const QList<GameRecordSummary> &records)
{
    // An empty range would end before it starts, which beginInsertRows doesn't allow.
    if (records.isEmpty())
        return;
    const int first = int(records_.size());
    // 5 records after 20 take rows 20 to 24, and a "加载更多" row moves from 20 to 25. Ids already
    // listed aren't filtered out here; the dialog does that before the call.
    beginInsertRows({}, first, first + int(records.size()) - 1);
    records_.append(records);
    for (const GameRecordSummary &record : records)
        ids_.insert(record.id);
    endInsertRows();
}

void GameHistoryModel::removeRecord(qint64 id)
{
    if (!ids_.remove(id))
        return;
    // From the end, so a removal doesn't shift the rows still to be looked at, and on to the first
    // row in case the id is listed twice.
    for (int row = int(records_.size()) - 1; row >= 0; --row) {
        if (records_[row].id != id)
            continue;
        beginRemoveRows({}, row, row);
        records_.removeAt(row);
        endRemoveRows();
    }
}

void GameHistoryModel::setHasMore(bool more)
{
    // Without this, a repeated call would announce a row that doesn't come or go.
    if (more == more_)
        return;
    const int row = int(records_.size());
    if (more)
        beginInsertRows({}, row, row);
    else
        beginRemoveRows({}, row, row);
    // Between the begin and end calls, because rowCount depends on it and must change just when
    // the view expects it to.
    more_ = more;
    if (more)
        endInsertRows();
    else
        endRemoveRows();
}

// The layout makes the button a child of the new row, so whoever deletes the row deletes the
// button too unless it is taken out first. The row has no parent yet; the caller hands it to the
// list.
QWidget *historyMoreRow(QPushButton *button)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    // Under the last record at the spacing of a column, centred on the rows.
    layout->setContentsMargins(0, layout->spacing(), kListRightGap, 0);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    return row;
}

// Counted from the row's own top left corner, not the list's. An opponent or result the record
// lacks isn't painted, and the result's rectangle then stays empty.
struct GameHistoryRowDelegate::Places {
    QRect tile;  // the row without the divider above it
    QRect boardSize;
    QRect opponent;
    QList<QRect> details;
    QRect result;
    QRect share;
    QRect remove;
};

// Works inwards from the right, then gives the opponent what is left. At a width of 560 the tile
// is 554 wide, the remove button starts at 514, the share button at 474, and the column ends at
// 468.
GameHistoryRowDelegate::Places GameHistoryRowDelegate::placesFor(const QModelIndex &index,
                                                                 const GameRecordSummary &record, int width) const
{
    const Heights h = heights();
    Places at;
    // Rows after the first stand under a divider.
    at.tile = QRect(0, index.row() > 0 ? kDivider : 0, std::max(width - kListRightGap, 0), h.tile);
    const int content = at.tile.height() - 2 * kMarginVertical;
    const int top = at.tile.top() + kMarginVertical;
    // QRect's right() is the last pixel inside, hence the + 1 for the edge.
    const int right = at.tile.right() + 1 - kMarginRight;
    at.remove = QRect(right - kButtonSide, top + (content - kButtonSide) / 2, kButtonSide, kButtonSide);
    at.share = at.remove.translated(-(kButtonSide + kPartGap), 0);
    int columnEnd = at.share.left() - kPartGap;
    if (record.humanWon) {
        // Across both lines, on the row's middle, before the buttons.
        const QSize result = row_text::lineSize(resultFont(), resultText(record));
        at.result =
            QRect(columnEnd - result.width(), top + (content - result.height()) / 2, result.width(), result.height());
        // A result 14 wide starts at 454 and moves the column's end to 448, so a long opponent
        // name can't run under it.
        columnEnd = at.result.left() - kPartGap;
    }
    const int boardSizeWidth = row_text::lineSize(boardSizeFont(), boardSizeText(record)).width();
    at.boardSize = QRect(kStoneRoom, top, boardSizeWidth, h.title);
    const int opponentLeft = at.boardSize.right() + 1 + kTitleGap;
    // Never negative in a narrow list; the name is then cut to nothing.
    at.opponent = QRect(opponentLeft, top, std::max(columnEnd - opponentLeft, 0), h.title);
    int x = kStoneRoom;
    for (const QString &text : historyDetailTexts(record)) {
        const int partWidth = row_text::lineSize(detailFont(), text).width();
        at.details.append(QRect(x, top + h.title + kLineGap, partWidth, h.detail));
        x += partWidth + kDetailGap;
    }
    return at;
}

// The first row is as high as the tile; later ones add the divider, 54 and 55 for example.
int GameHistoryRowDelegate::rowHeight(const QModelIndex &index, int) const
{
    const auto *model = qobject_cast<const GameHistoryModel *>(index.model());
    if (model && !model->record(index)) {
        // "加载更多": as tall as the widget the list shows there.
        const auto *view = qobject_cast<const QAbstractItemView *>(parent());
        const QWidget *more = view ? view->indexWidget(index) : nullptr;
        // Height 0 until the widget is set, which is why the dialog has the list measure again
        // after placing the button.
        return more ? more->sizeHint().height() : 0;
    }
    return heights().tile + (index.row() > 0 ? kDivider : 0);
}

// The open area is the whole tile and so overlaps the two buttons listed after it. The "加载更多" row
// has no controls here; its widget takes its own clicks.
QList<RowControl> GameHistoryRowDelegate::controls(const QModelIndex &index, int width) const
{
    const auto *model = qobject_cast<const GameHistoryModel *>(index.model());
    const GameRecordSummary *record = model ? model->record(index) : nullptr;
    if (!record)
        return {};
    const Places at = placesFor(index, *record, width);
    return {{open, at.tile, QString()},
            {share, at.share, shareTip(*record)},
            {remove, at.remove, QStringLiteral("删除")}};
}

void GameHistoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const auto *model = qobject_cast<const GameHistoryModel *>(index.model());
    const GameRecordSummary *record = model ? model->record(index) : nullptr;
    if (!record)
        return;
    const GameRecordSummary &s = *record;
    const Places at = placesFor(index, s, rowWidth(option));
    painter->save();
    // The places count from the row's corner, so the painter is moved there; the restore at the
    // end undoes this for the next row.
    painter->translate(option.rect.topLeft());
    if (index.row() > 0)
        painter->fillRect(QRect(0, 0, at.tile.width(), kDivider), theme::color(theme::Role::surfaceWarm));

    // The human's stone, in the margin at the row's left.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(theme::color(theme::Role::disabledText), 1));
    // A missing colour, or one that isn't "white", is painted as a black stone.
    const bool white = s.humanColor == QLatin1String("white");
    painter->setBrush(white ? theme::color(theme::Role::onAccent) : theme::color(theme::Role::stoneBlack));
    painter->drawEllipse(QPointF(kStoneCentreX, at.tile.top() + at.tile.height() / 2.0), kStoneRadius, kStoneRadius);
    painter->setRenderHint(QPainter::Antialiasing, false);

    const auto text = [&](const QRect &place, const QFont &font, const QColor &color, const QString &line) {
        row_text::draw(painter, place, font, color, line);
    };
    text(at.boardSize, boardSizeFont(), theme::color(theme::Role::onSurface), boardSizeText(s));
    if (s.aiRankLabel) {
        // One line, cut with an ellipsis to the room it gets.
        const QString opponent = QStringLiteral("vs ") + *s.aiRankLabel;
        text(at.opponent, opponentFont(), theme::color(theme::Role::onSurface),
             QFontMetrics(opponentFont()).elidedText(opponent, Qt::ElideRight, at.opponent.width()));
    }
    const QStringList details = historyDetailTexts(s);
    for (int i = 0; i < details.size(); ++i) {
        QColor color = theme::color(theme::Role::mutedText);
        // Told by its first word, since a part's position depends on which counts the record has.
        // A count of 0 keeps the muted colour.
        if (details[i].startsWith(QStringLiteral("恶手")) && s.blunderCount.value_or(0) >= 1)
            color = theme::color(theme::Role::warning);  // deep orange
        // Coloured only when mistakes remain after the blunders are taken off, as in the number
        // shown.
        if (details[i].startsWith(QStringLiteral("失误")) && s.mistakeCount.value_or(0) > s.blunderCount.value_or(0))
            color = theme::color(theme::Role::caution);  // orange
        text(at.details[i], detailFont(), color, details[i]);
    }
    if (s.humanWon)
        text(at.result, resultFont(),
             *s.humanWon ? theme::color(theme::Role::accent) : theme::color(theme::Role::mutedText), resultText(s));

    // The buttons as the dialogs' round icon buttons draw themselves.
    const bool isPrivate = s.visibility == ShareVisibility::ownerOnly;
    // Two looks for the button: a public record and one shared by link both get the link icon in
    // the accent colour, and only the tip tells them apart.
    const QString shareLook = isPrivate ? QStringLiteral("share") : QStringLiteral("link");
    buttons_.paint(
        painter, at.share.topLeft(), shareLook,
        [isPrivate] {
            return kit::iconButton(isPrivate ? Icon::share : Icon::link,
                                   isPrivate ? theme::Role::mutedText : theme::Role::accent, QString());
        },
        stateOf(option, index, share), option.palette.color(QPalette::Base));
    buttons_.paint(
        painter, at.remove.topLeft(), QStringLiteral("remove"),
        [] { return kit::iconButton(Icon::remove, theme::Role::mutedText, QString()); }, stateOf(option, index, remove),
        option.palette.color(QPalette::Base));
    painter->restore();
}
