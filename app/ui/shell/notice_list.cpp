/*
 * Turns two lists of notices into rows and measures, places and paints each row for the list view.
 * The model builds its rows anew on each change but carries over text heights that still hold. The
 * delegate wraps texts in measure(), writes the results into the row itself, and derives the
 * rectangles of all parts in placesFor(). Row height, clickable controls and painting all go
 * through those rectangles, so a button is pressed where it is drawn. The rectangles leave out the
 * divider, which each caller adds for itself.
 */
#include "ui/shell/notice_list.h"

#include "ui/kit/buttons.h"
#include "ui/kit/qr_code_view.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// A notice's measures: the list keeps a gap at its right for the scroll bar; a notice has margins
// round it and gaps between its lines, its first line's parts and the code and its hint.
constexpr int kListRightGap = 4;
constexpr int kMarginSide = 2;
constexpr int kMarginVertical = 10;
constexpr int kLineGap = 6;
constexpr int kPartGap = 6;
constexpr int kCodeGap = 10;
constexpr int kCodeSide = 76;
constexpr int kCodeFramePadding = 4;
// 76 for the code and 4 on either side: 84.
constexpr int kCodeFrameSide = kCodeSide + 2 * kCodeFramePadding;
constexpr qreal kCodeFrameRadius = 6;
constexpr int kTagPadding = 4;
constexpr qreal kTagRadius = 4;
constexpr int kSectionAbove = 12;
constexpr int kSectionBelow = 4;
constexpr int kDivider = 1;
constexpr qreal kReadOpacity = 0.55;

const QString kCodeHint = QStringLiteral("用手机扫一扫，直接在手机上打开");

QFont titleFont()
{
    return row_text::font(14, QFont::Bold);
}
QFont contentFont()
{
    return row_text::font(13);
}
QFont smallFont()
{
    return row_text::font(11);
}
QFont tagFont()
{
    return row_text::font(11, QFont::DemiBold);
}
QFont hintFont()
{
    return row_text::font(12);
}

// Every type but "system" carries a tag; one that tagText does not know gets its last, general
// text.
bool hasTag(const Notice &notice)
{
    return notice.type != QLatin1String("system");
}
QString tagText(const Notice &notice)
{
    if (notice.type == QLatin1String("ad"))
        return QStringLiteral("广告");
    if (notice.type == QLatin1String("activity"))
        return QStringLiteral("活动");
    return QStringLiteral("通知");
}
// The caller must have checked that the time is set. The month is not padded and the day has two
// digits: 5 March gives "3-05".
QString dateText(const Notice &notice)
{
    return QStringLiteral("%1-%2")
        .arg(notice.time->date().month())
        .arg(notice.time->date().day(), 2, 10, QLatin1Char('0'));
}
// A framed label sets its text in from its frame by an "x" (and is that much wider).
int tagIndent()
{
    return QFontMetrics(tagFont()).horizontalAdvance(QLatin1Char('x'));
}
// Beyond the text, the width takes 2 * (4 + 1) = 10 for padding and frame plus the indent, and the
// height takes 2 for the frame's upper and lower line.
QSize tagSize(const Notice &notice)
{
    // Framed by a line of one pixel, padded at its sides.
    return row_text::lineSize(tagFont(), tagText(notice)) + QSize(2 * (kTagPadding + 1) + tagIndent(), 2);
}

bool canOpen(const Notice &notice)
{
    return notice.link && noticeOpensInBrowser(*notice.link);
}
// A read notice without a web link has no button, and its row then keeps no space for any.
bool hasActions(const Notice &notice)
{
    return canOpen(notice) || !notice.read;
}
// Whether a divider stands above the row: between notices, not under the section's own line.
bool dividerAbove(const NoticeListModel &model, int at)
{
    // With rows notice, notice, section, notice, notice, only rows 1 and 4 get a divider. The
    // first test also keeps row(at - 1) from reading before the first row.
    return at > 0 && !model.row(at).section && !model.row(at - 1).section;
}
// Measured on one of the two section texts, as both are a single line in the same font.
int sectionHeight()
{
    return kSectionAbove + row_text::lineSize(smallFont(), QStringLiteral("读过的")).height() + kSectionBelow;
}

// The texts that decide what was measured of a notice.
bool sameTexts(const Notice &a, const Notice &b)
{
    // Type and time count because the tag and the date take width from the title. The read flag
    // and the link are left out: they change which parts follow, not how the texts wrap.
    return a.id == b.id && a.title == b.title && a.content == b.content && a.type == b.type && a.time == b.time;
}

}  // namespace

bool noticeOpensInBrowser(const QString &link)
{
    // A link without a scheme, such as a bare host name, yields an empty scheme and is refused.
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int NoticeListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant NoticeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || role != Qt::DisplayRole)
        return {};
    const Row &at = rows_[index.row()];
    // The longer wording refers to unread notices above it, so it is used only when there are
    // some.
    if (at.section)
        return unreadCount_ == 0 ? QStringLiteral("读过的") : QStringLiteral("以下是读过的");
    return at.notice.content.isEmpty() ? at.notice.title : at.notice.title + QLatin1Char('\n') + at.notice.content;
}

void NoticeListModel::setNotices(const QList<Notice> &unread, const QList<Notice> &read)
{
    // What was measured, by notice, to be kept where the texts stayed.
    QHash<int, const Row *> before;
    // measure() fills slot 0 first, so a negative width there means that nothing is known of the
    // row. If two rows share an id, the later one is remembered.
    for (const Row &old : rows_)
        if (!old.section && old.measured[0].width >= 0)
            before.insert(old.notice.id, &old);
    std::vector<Row> rows;
    rows.reserve(size_t(unread.size() + read.size() + 1));
    // Copies from the old rows through the pointers in `before`, so rows_ must stay untouched
    // until all notices are added.
    const auto add = [&](const Notice &notice) {
        Row row;
        row.notice = notice;
        // An id not seen before gives a null pointer, and the row starts unmeasured.
        if (const Row *old = before.value(notice.id); old && sameTexts(old->notice, notice)) {
            for (int slot = 0; slot < 2; ++slot) {
                row.measured[slot] = old->measured[slot];
                // Any difference outside the texts drops the total height only. A notice just
                // marked read loses a button, so its row is placed again, but its title and
                // content need no new wrapping.
                if (!(old->notice == notice))
                    row.measured[slot].height = -1;  // read now, or another link: other parts
            }
        }
        rows.push_back(std::move(row));
    };
    for (const Notice &notice : unread)
        add(notice);
    // No read notices, no section line.
    if (!read.isEmpty()) {
        Row section;
        section.section = true;
        rows.push_back(std::move(section));
    }
    for (const Notice &notice : read)
        add(notice);
    beginResetModel();
    // Frees the old rows, so the pointers in `before` are dead from here on. The swap stands
    // between the begin and end of the reset, because views may not see rows and count disagree.
    rows_ = std::move(rows);
    entries_ = unread + read;
    unreadCount_ = int(unread.size());
    endResetModel();
}

// Where a notice's parts lie, under the divider above it when it has one.
struct NoticeRowDelegate::Places {
    // A rectangle left null stands for a part the notice does not have; the buttons are tested
    // this way before they are listed or painted.
    QRect tag;
    QRect title;
    QRect date;
    QRect content;
    QRect codeFrame;
    QRect hint;
    QRect details;
    QRect gotIt;
    int height = 0;
};

QSize NoticeRowDelegate::buttonSize(Control control) const
{
    const QString text = control == details ? QStringLiteral("查看详情") : QStringLiteral("知道了");
    // The text and the button maker match those given to buttons_.paint(), so the space kept suits
    // the button drawn.
    return buttons_.size(text, [text] { return kit::textButton(text); });
}

int NoticeRowDelegate::hintHeight(int width) const
{
    // One remembered width is enough while rows share it, since the hint is the same text for
    // every notice.
    if (width != hintWidth_) {
        hintWidth_ = width;
        hintHeight_ = row_text::wrappedHeight(hintFont(), kCodeHint, width);
    }
    return hintHeight_;
}

// Returns a reference into the row itself. It holds until the same row is measured at a width not
// known yet, which moves the slots.
NoticeListModel::Measured &NoticeRowDelegate::measure(const NoticeListModel::Row &row, int width) const
{
    for (NoticeListModel::Measured &known : row.measured)
        if (known.width == width)
            return known;
    // The newest width goes to slot 0 and the older one moves to slot 1. With 410 and 400 known,
    // asking for 420 leaves 420 and 410, and 400 is forgotten.
    row.measured[1] = row.measured[0];
    NoticeListModel::Measured &fresh = row.measured[0];
    // Also sets the total height back to -1, which makes rowHeight() work it out for the new
    // width.
    fresh = {};
    const Notice &notice = row.notice;
    // Must agree with `inner` in placesFor(), or texts would be wrapped for one width and drawn in
    // another. A width of 440 gives 440 - 4 - 2 * 2 = 432.
    const int inner = std::max(width - kListRightGap, 0) - 2 * kMarginSide;
    // The title gets what tag and date leave over, each with its gap: with 432 inside, a tag of 36
    // and a date of 30, that is 432 - 42 - 36 = 354.
    int titleWidth = inner;
    if (hasTag(notice))
        titleWidth -= tagSize(notice).width() + kPartGap;
    if (notice.time)
        titleWidth -= row_text::lineSize(smallFont(), dateText(notice)).width() + kPartGap;
    fresh.titleHeight = row_text::wrappedHeight(titleFont(), notice.title, titleWidth);
    fresh.contentHeight = notice.content.isEmpty() ? 0 : row_text::wrappedHeight(contentFont(), notice.content, inner);
    fresh.width = width;
    // Counts misses only; a width found above returns before this.
    ++measured_;
    return fresh;
}

NoticeRowDelegate::Places NoticeRowDelegate::placesFor(const NoticeListModel::Row &row, int width) const
{
    const NoticeListModel::Measured &texts = measure(row, width);
    const Notice &notice = row.notice;
    Places at;
    const int left = kMarginSide;
    const int right = std::max(width - kListRightGap, 0) - kMarginSide;
    const int inner = right - left;
    // Runs down the row: each part present adds its gap and its height, so an absent part leaves
    // no hole.
    int y = kMarginVertical;
    // The first line: tag, title (wrapping) and date; each part as tall as the line, the date at
    // its top.
    const QSize tag = hasTag(notice) ? tagSize(notice) : QSize();
    const QSize date = notice.time ? row_text::lineSize(smallFont(), dateText(notice)) : QSize();
    // An absent tag or date is a default QSize with height -1, so it cannot decide the line's
    // height.
    const int line = std::max({tag.height(), texts.titleHeight, date.height()});
    int titleLeft = left;
    if (hasTag(notice)) {
        at.tag = QRect(left, y, tag.width(), line);
        titleLeft += tag.width() + kPartGap;
    }
    int titleRight = right;
    if (notice.time) {
        at.date = QRect(right - date.width(), y, date.width(), date.height());
        titleRight -= date.width() + kPartGap;
    }
    at.title = QRect(titleLeft, y, titleRight - titleLeft, line);
    y += line;
    if (!notice.content.isEmpty()) {
        y += kLineGap;
        at.content = QRect(left, y, inner, texts.contentHeight);
        y += texts.contentHeight;
    }
    if (notice.link) {
        y += kLineGap;
        // 2 + 84 + 10 = 96; at a row width of 440 the right edge is 434 and the hint is 338 wide.
        const int hintLeft = left + kCodeFrameSide + kCodeGap;
        const int hintHeightHere = hintHeight(right - hintLeft);
        // In a narrow list the hint can wrap to more than 84, and the frame then grows with it.
        const int codeRow = std::max(kCodeFrameSide, hintHeightHere);
        at.codeFrame = QRect(left, y, kCodeFrameSide, codeRow);
        at.hint = QRect(hintLeft, y, right - hintLeft, codeRow);
        y += codeRow;
    }
    if (hasActions(notice)) {
        y += kLineGap;
        // Right-aligned: "查看详情" before "知道了".
        int x = right;
        int tallest = 0;
        // Placed from the right edge leftwards, so this button comes first. With the edge at 434,
        // a width of 60 here and 80 for the other, they start at 374 and 434 - 60 - 6 - 80 = 288.
        // Without this button the other one takes the edge.
        if (!notice.read) {
            const QSize size = buttonSize(gotIt);
            x -= size.width();
            at.gotIt = QRect(QPoint(x, y), size);
            x -= kPartGap;
            tallest = size.height();
        }
        if (canOpen(notice)) {
            const QSize size = buttonSize(details);
            x -= size.width();
            at.details = QRect(QPoint(x, y), size);
            tallest = std::max(tallest, size.height());
        }
        y += tallest;
    }
    at.height = y + kMarginVertical;
    return at;
}

int NoticeRowDelegate::rowHeight(const QModelIndex &index, int width) const
{
    const auto *model = qobject_cast<const NoticeListModel *>(index.model());
    // An index of another kind of model has no notice to measure and gets no height.
    if (!model)
        return 0;
    const NoticeListModel::Row &row = model->row(index.row());
    if (row.section)
        return sectionHeight();
    NoticeListModel::Measured &known = measure(row, width);
    // placesFor() measures the same row at the same width, which is already known, so the slots do
    // not move and `known` still refers to the right one.
    if (known.height < 0)
        known.height = placesFor(row, width).height;
    // The divider is added outside the stored height, because it depends on the row above and not
    // on this notice.
    return known.height + (dividerAbove(*model, index.row()) ? kDivider : 0);
}

QList<RowControl> NoticeRowDelegate::controls(const QModelIndex &index, int width) const
{
    const auto *model = qobject_cast<const NoticeListModel *>(index.model());
    if (!model || model->row(index.row()).section || !hasActions(model->row(index.row()).notice))
        return {};
    const Places at = placesFor(model->row(index.row()), width);
    // The places start below the divider but controls are given from the row's top, so both
    // buttons move down by its 1 pixel.
    const int top = dividerAbove(*model, index.row()) ? kDivider : 0;
    QList<RowControl> controls;
    if (!at.details.isNull())
        controls.append({details, at.details.translated(0, top), QString()});
    if (!at.gotIt.isNull())
        controls.append({gotIt, at.gotIt.translated(0, top), QString()});
    return controls;
}

// The places must come from placesFor() for this same row: the parts are drawn by what the notice
// has, and their rectangles are taken as they are.
void NoticeRowDelegate::paintNotice(QPainter *painter, const NoticeListModel::Row &row, const Places &at,
                                    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Notice &notice = row.notice;
    if (hasTag(notice)) {
        const bool quiet = notice.type == QLatin1String("ad");
        const QColor ink = quiet ? theme::color(theme::Role::mutedText) : theme::color(theme::Role::accent);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(quiet ? theme::color(theme::Role::mutedText) : theme::color(theme::Role::accent), 1));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on the path, so moving the path in by half a pixel lets the 1 pixel
        // line cover whole pixels. For a width of 40 it runs from 0.5 to 39.5 and inks 0 to 40.
        painter->drawRoundedRect(QRectF(at.tag).adjusted(0.5, 0.5, -0.5, -0.5), kTagRadius, kTagRadius);
        painter->setRenderHint(QPainter::Antialiasing, false);
        // Half the indent goes to the left and the rest remains at the right: with an indent of 6
        // the text starts at 5 + 3 = 8 and ends 8 before the edge.
        row_text::draw(painter, at.tag.adjusted(kTagPadding + 1 + tagIndent() / 2, 1, -(kTagPadding + 1), -1),
                       tagFont(), ink, tagText(notice));
    }
    row_text::draw(painter, at.title, titleFont(), theme::color(theme::Role::onSurface), notice.title, true);
    if (notice.time)
        row_text::draw(painter, at.date, smallFont(), theme::color(theme::Role::mutedText), dateText(notice));
    if (!notice.content.isEmpty())
        row_text::draw(painter, at.content, contentFont(), theme::color(theme::Role::mutedText), notice.content, true);
    if (notice.link) {
        // The code in a white framed box; codes are made for the rows in sight, a few kept.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(theme::color(theme::Role::border), 1));
        painter->setBrush(theme::color(theme::Role::surface));
        painter->drawRoundedRect(QRectF(at.codeFrame).adjusted(0.5, 0.5, -0.5, -0.5), kCodeFrameRadius,
                                 kCodeFrameRadius);
        painter->setRenderHint(QPainter::Antialiasing, false);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The ratio is part of the key because a picture made for one screen has the wrong pixel
        // count on another: 76 at ratio 2 is 152 pixels. The link is filled in last, so a percent
        // sign in it is not taken for a place marker.
        const QString key = QStringLiteral("%1/%2").arg(ratio).arg(*notice.link);
        const QPixmap *code = codes_.object(key);
        if (!code) {
            auto *picture = new QPixmap(QSize(kCodeSide, kCodeSide) * ratio);
            picture->setDevicePixelRatio(ratio);
            QPainter onPicture(picture);
            QrCodeView::paint(onPicture, QRect(0, 0, kCodeSide, kCodeSide), QrCodeView::modules(*notice.link));
            // Ended before the pixmap is handed over, since a painter must not outlive what it
            // paints on.
            onPicture.end();
            // The cache owns the picture from here. Its cost of 1 is within the limit of 32, so
            // this insert keeps it and the pointer can still be drawn below; a later insert may
            // delete it.
            codes_.insert(key, picture);
            code = picture;
        }
        painter->drawPixmap(at.codeFrame.topLeft() + QPoint(kCodeFramePadding, kCodeFramePadding), *code);
        row_text::draw(painter, at.hint, hintFont(), theme::color(theme::Role::mutedText), kCodeHint, true);
    }
    for (const Control control : {details, gotIt}) {
        const QRect place = control == details ? at.details : at.gotIt;
        if (place.isNull())
            continue;
        const QString label = control == details ? QStringLiteral("查看详情") : QStringLiteral("知道了");
        // Drawn in the row's own place: the painter stands below the divider already.
        buttons_.paint(
            painter, place.topLeft(), label, [label] { return kit::textButton(label); },
            stateOf(option, index, control), option.palette.color(QPalette::Base));
    }
}

void NoticeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const NoticeListModel *>(index.model());
    if (!model)
        return;
    const NoticeListModel::Row &row = model->row(index.row());
    const int width = rowWidth(option);
    const int listWidth = std::max(width - kListRightGap, 0);
    // Pairs with the restore on both ways out below, which undoes the translation and the opacity
    // for the next row.
    painter->save();
    painter->translate(option.rect.topLeft());
    if (row.section) {
        // The line over the read notices: a small grey text, a hairline filling the rest.
        const QString label = index.data().toString();
        const QSize size = row_text::lineSize(smallFont(), label);
        const QRect place(0, kSectionAbove, size.width(), size.height());
        row_text::draw(painter, place, smallFont(), theme::color(theme::Role::mutedText), label);
        // QRect::right() is the last pixel inside, hence the + 1: a label 40 wide ends at 39 and
        // the line starts at 46.
        const int lineLeft = place.right() + 1 + kPartGap;
        painter->fillRect(QRect(lineLeft, place.center().y(), listWidth - lineLeft, kDivider),
                          theme::color(theme::Role::surfaceWarm));
        painter->restore();
        return;
    }
    if (dividerAbove(*model, index.row())) {
        painter->fillRect(QRect(0, 0, listWidth, kDivider), theme::color(theme::Role::surfaceWarm));
        painter->translate(0, kDivider);
    }
    const Notice &notice = row.notice;
    const Places at = placesFor(row, width);
    if (!notice.read) {
        paintNotice(painter, row, at, option, index);
    } else {
        // Faded as a whole: drawn on the list's white first, then laid over it at 55 %.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Fading each part by itself would let the frame show through the code laid on it. The
        // ratio set on the pixmap is the one paintNotice reads back, so the stored QR pictures
        // serve here as well.
        QPixmap faded(QSize(listWidth, at.height) * ratio);
        faded.setDevicePixelRatio(ratio);
        faded.fill(option.palette.color(QPalette::Base));
        QPainter onFaded(&faded);
        paintNotice(&onFaded, row, at, option, index);
        onFaded.end();
        painter->setOpacity(kReadOpacity);
        painter->drawPixmap(0, 0, faded);
    }
    painter->restore();
}
