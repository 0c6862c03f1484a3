/*
 * Paints one coloured strip from a BannerLook and, when that look is a notice, makes it behave as
 * two buttons. setLook stores the look, moves the keyboard away if need be, starts the entrance
 * and asks for a new layout; heightForWidth and paintEvent then break the text with the same
 * twoLines, so their widths have to agree. part_ says which half of a notice is meant: Tab, the
 * mouse and incoming focus set it, placeRing draws the ring from it and pressPart runs the
 * matching callback.
 */
#include "ui/shell/status_banner.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_tooltip.h"
#include "ui/kit/theme.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// accent leaves the switch by break, so a value outside the named ones also gets the accent green
// instead of running off the end.
QRgb ground(BannerColour colour)
{
    switch (colour) {
    case BannerColour::info:
        return theme::kInfo;
    case BannerColour::notice:
        return theme::kNoticeBrown;
    case BannerColour::alert:
        return theme::kAlert;
    case BannerColour::noticeAccent:
        return theme::kNoticeGreen;
    case BannerColour::accent:
        break;
    }
    return theme::kAccentGreen;
}

Icon sign(BannerIcon icon)
{
    switch (icon) {
    case BannerIcon::touchApp:
        return Icon::touchApp;
    case BannerIcon::flask:
        return Icon::flask;
    case BannerIcon::school:
        return Icon::school;
    case BannerIcon::error:
        return Icon::error;
    case BannerIcon::refresh:
        return Icon::refresh;
    case BannerIcon::hourglass:
        return Icon::hourglass;
    case BannerIcon::campaign:
        return Icon::campaign;
    case BannerIcon::people:
        return Icon::people;
    case BannerIcon::robot:
        break;
    }
    return Icon::robot;
}

// Lays out `text` in at most two lines of `width`, the second cut with an ellipsis.
QStringList twoLines(const QString &text, const QFont &font, double width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The second line ends before the text does, so the whole remainder from its start is
        // elided instead; cutting only the part that fits would hide that more follows.
        if (lines.size() == 1 && line.textStart() + line.textLength() < text.size()) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

}  // namespace

// Only the rank part is compared, because the same ending is added to whichever wins. Widths are
// compared in the banner's own text font, since the string with the most characters need not be
// the widest. A different font key measures afresh.
QString worstBannerText(const QFont &font)
{
    // Measured once for each font: the fit test asks at every layout of the banner.
    static QString cached;
    static QString measuredFor;
    if (font.key() == measuredFor)
        return cached;
    const QFontMetricsF metrics(theme::font(font, 12.5, QFont::Medium));
    QString widest;
    qreal widestWidth = 0;
    for (const QString &candidate : rankSlotTexts()) {
        const qreal w = metrics.horizontalAdvance(candidate);
        if (w > widestWidth) {
            widestWidth = w;
            widest = candidate;
        }
    }
    cached = widest + QStringLiteral(" · 你执白 · AI 先手");
    measuredFor = font.key();
    return cached;
}

// Focus is off until setLook shows a notice. The fixed vertical policy lets the layout take the
// height from heightForWidth and not stretch the strip.
StatusBanner::StatusBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    focus_ring::markOnDark(this);
}

QString StatusBanner::address()
{
    QString site = QStringLiteral(QUORVEL_SITE_URL);
    for (const QString &scheme : {QStringLiteral("https://"), QStringLiteral("http://")})
        if (site.startsWith(scheme))
            site = site.mid(scheme.size());
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

QFont StatusBanner::textFont() const
{
    return theme::font(font(), 12.5, QFont::Medium);
}

QFont StatusBanner::addressFont() const
{
    QFont f = theme::font(font(), 12, QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return f;
}

void StatusBanner::setLook(const BannerLook &look, int noticeId)
{
    // Compared before noticeId_ is overwritten. A look without a notice resets the id to -1, so
    // the same notice slides in again if it returns later; a notice passed with the default id of
    // -1 right after that does not count as new.
    const bool newNotice = look.notice && noticeId != noticeId_;
    noticeId_ = look.notice ? noticeId : -1;
    const bool changed = look.text != look_.text || look.colour != look_.colour || look.icon != look_.icon
                         || look.notice != look_.notice || look.idle != look_.idle;
    // Stored before the focus moves: focusNextChild goes through focusNextPrevChild below, which
    // with the old notice still in look_ could step to the ✕ and keep the keyboard here.
    look_ = look;
    setCursor(look.notice ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Only a notice is a stop of Tab; the keyboard on one that went goes on to the next control.
    if (!look.notice && hasFocus())
        focusNextChild();
    setFocusPolicy(look.notice ? Qt::TabFocus : Qt::NoFocus);
    if (newNotice)
        part_ = Part::notice;
    setProperty("text", look.text);
    setToolTip(plainToolTip(look.toolTip));  // may hold an error message from outside
    if (newNotice) {
        auto *anim = new QVariantAnimation(this);
        anim->setDuration(260);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            slide_ = v.toDouble();
            update();
        });
        // Set by hand so that a paint before the first tick does not show the notice in its final
        // place.
        slide_ = 0;
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (changed) {
        // Other text may need one line more or less, so the layout has to ask for the height
        // again.
        updateGeometry();
        update();
    }
    placeRing();
}

// Tests the widest rank text and not the current one, so the address does not come and go as the
// rank changes. At width 1000 the margins leave 960; less 24 for the icon and its gap and 12
// before the address, both texts must fit in 924.
bool StatusBanner::showsAddress() const
{
    if (!look_.idle)
        return false;
    const double inner = width() - 2 * sideMargin();
    const double worst = QFontMetricsF(textFont()).horizontalAdvance(worstBannerText(font()));
    const double site = QFontMetricsF(addressFont()).horizontalAdvance(address());
    return worst + 12 + site <= inner - 24;
}

// At least one line counts, and the floor of 10 keeps the line width positive when the strip is
// narrower than its fixed parts.
int StatusBanner::textLines(double textWidth) const
{
    return std::max<int>(1, twoLines(look_.text, textFont(), std::max(textWidth, 10.0)).size());
}

// Takes the margin from the width asked about, since sideMargin() goes by the present one. A
// notice at width 800 leaves 800 - 40 - 24 - 28 = 708 for text; the height is 16 of padding plus
// the lines, or plus the 16 of the icon if that is more, so two lines of 18 give 52.
int StatusBanner::heightForWidth(int width) const
{
    const double side = width >= 700 ? 20 : 8;
    const double textWidth = width - 2 * side - 24 - (look_.notice ? 28 : 0);
    const double line = QFontMetricsF(textFont()).height();
    return int(std::ceil(16 + std::max(16.0, textLines(textWidth) * line)));
}

QSize StatusBanner::sizeHint() const
{
    return {400, heightForWidth(width() > 0 ? width() : 1360)};
}

QRectF StatusBanner::closeRect() const
{
    return {width() - sideMargin() - 20, (height() - 20) / 2.0, 20, 20};
}

void StatusBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor::fromRgba(ground(look_.colour)));
    // Set after the ground is filled, so the strip stands still while its content fades in and
    // drops into place: at slide_ = 0.5 it is half opaque and 5 pixels high of its rest.
    p.setOpacity(slide_);
    p.translate(0, -10 * (1 - slide_));
    if (look_.notice)
        p.fillRect(QRectF(0, 0, 3, height()), theme::color(theme::Role::onAccent, 110));
    const double side = sideMargin();
    paintIcon(p, sign(look_.icon), QRectF(side, (height() - 16) / 2.0, 16, 16), theme::Role::onAccent);

    const bool withAddress = showsAddress();
    const QFontMetricsF addressMetrics(addressFont());
    const double addressWidth = withAddress ? addressMetrics.horizontalAdvance(address()) + 12 : 0;
    const double textLeft = side + 24;
    // Without an address this equals the text width in heightForWidth; change the two together, or
    // the lines drawn may not fit the height given.
    const double textWidth = width() - side - textLeft - addressWidth - (look_.notice ? 28 : 0);
    const QFont font = textFont();
    const QStringList lines = twoLines(look_.text, font, std::max(textWidth, 10.0));
    const double lineHeight = QFontMetricsF(font).height();
    double y = (height() - lines.size() * lineHeight) / 2;
    p.setFont(font);
    p.setPen(theme::color(theme::Role::onAccent));
    double widest = 0;
    for (const QString &line : lines) {
        p.drawText(QRectF(textLeft, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(line));
        y += lineHeight;
    }
    if (withAddress) {
        p.setFont(addressFont());
        p.setPen(theme::color(theme::Role::onAccent, 184));
        // Follows the widest line actually drawn, not the right edge.
        p.drawText(QRectF(textLeft + widest + 12, 0, addressWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   address());
    }
    if (look_.notice)
        paintIcon(p, Icon::close, closeRect().adjusted(3, 3, -3, -3), theme::color(theme::Role::onAccent, 220));
}

void StatusBanner::mouseReleaseEvent(QMouseEvent *event)
{
    if (!look_.notice || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);  // the page's tap wrapper closes the AI panel
        return;
    }
    // Six pixels more on each side make the 20-pixel ✕ a target of 32 x 32. part_ is set first
    // because pressPart acts on it.
    part_ = closeRect().adjusted(-6, -6, 6, 6).contains(event->position()) ? Part::close : Part::notice;
    pressPart();
}

void StatusBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRing();
}

// Call after a change of look, part or size, as the ring is a fixed rectangle in the widget. With
// the ✕ at x = 760 the notice's ring ends at 748 and the ring of the ✕ begins at 758.
void StatusBanner::placeRing()
{
    if (!look_.notice) {
        focus_ring::ringPart(this, QRect());
        return;
    }
    const QRect close = closeRect().toAlignedRect();
    // The notice is the strip up to its ✕; the ring goes round each inside the strip.
    const QRect part =
        part_ == Part::close ? close.adjusted(-2, -2, 2, 2) : QRect(6, 5, close.left() - 18, height() - 10);
    focus_ring::ringPart(this, part);
}

// Tab enters at the notice and Shift+Tab at the ✕, as with two separate buttons. Other reasons,
// such as the window becoming active again, keep the part the keyboard was on.
void StatusBanner::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason)
        part_ = Part::notice;
    else if (event->reason() == Qt::BacktabFocusReason)
        part_ = Part::close;
    placeRing();
}

// Tab on the notice, or Shift+Tab on the ✕, moves only between the parts; true tells Qt the key is
// used up and focus stays here. From the other part the base class moves on to the next widget.
bool StatusBanner::focusNextPrevChild(bool next)
{
    if (hasFocus() && isVisible() && look_.notice && (next ? part_ == Part::notice : part_ == Part::close)) {
        part_ = next ? Part::close : Part::notice;
        placeRing();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

// Either callback may be unset, and calling an empty std::function throws.
void StatusBanner::pressPart()
{
    if (part_ == Part::close) {
        if (onNoticeClose)
            onNoticeClose();
    } else if (onNoticeTap) {
        onNoticeTap();
    }
}

void StatusBanner::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // Enter on the number pad carries KeypadModifier, so that one is let through while Ctrl, Shift
    // and the like are not. Auto-repeat is left out so that a held key acts once.
    if (!look_.notice || !press || (event->modifiers() & ~Qt::KeypadModifier) || event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    pressPart();  // last: what it sets off may change the banner
}
