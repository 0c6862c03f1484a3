/*
 * Gives each colour role its value and derives from them what Qt needs: sheet text, the palette, a
 * gradient. Most roles are fixed values, while a few are shades of kSeed worked out by tone().
 * color() is the one place where a role gets its colour; colorName() and palette() go through it,
 * so a change there reaches both the style sheet and the widgets painted from the palette.
 */
#include "ui/kit/theme.h"

namespace theme {

// Keeps the seed's hue, scales its saturation by `chroma` and replaces its lightness with
// `toneValue` percent: 0 is black, 100 white. So tone(kSeed, 95, 0.4) is a very light tint with
// two fifths of the seed's saturation. This is HSL lightness, so equal tones of different hues
// need not look equally bright.
QColor tone(QRgb seed, int toneValue, qreal chroma)
{
    const QColor base = QColor::fromRgba(seed).toHsl();
    const qreal lightness = qBound(0, toneValue, 100) / 100.0;
    // Qt reports the hue of a grey as -1; it becomes 0, which does not show because a grey's
    // saturation is 0 too. The saturation is held at 1 for a `chroma` that would push it over.
    return QColor::fromHslF(qMax<float>(0, base.hslHueF()), qBound<qreal>(0, base.hslSaturationF() * chroma, 1),
                            lightness);
}

// The literals are 0xAARRGGBB and go through fromRgba() because fromRgb() would drop the alpha and
// make the see-through roles solid.
QColor color(Role role)
{
    switch (role) {
    case Role::accent:
        return QColor::fromRgba(kAccentGreen);
    case Role::accentHover:
        return QColor::fromRgba(0xFF23805D);
    case Role::accentSoft:
        return QColor::fromRgba(0xFFE6F2EB);
    case Role::accentSelected:
        return QColor::fromRgba(0xFFDDEFE5);
    // The two washes and the line are one green at three strengths: alpha 0x14, 0x26 and 0x66 are
    // 20, 38 and 102 of 255, about 8, 15 and 40 percent. What lies beneath shows through.
    case Role::accentWash:
        return QColor::fromRgba(0x141B6E4F);
    case Role::accentWashStrong:
        return QColor::fromRgba(0x261B6E4F);
    case Role::accentLine:
        return QColor::fromRgba(0x661B6E4F);
    case Role::accentMuted:
        return QColor::fromRgba(0xFFA9C4B8);
    case Role::brand:
        return tone(kSeed, 33);
    case Role::brandWash:
        return tone(kSeed, 95, 0.4);
    case Role::onAccent:
        return QColor::fromRgba(0xFFFFFFFF);
    case Role::text:
        return QColor::fromRgba(0xFF2B2A27);
    case Role::onSurface:
        return tone(kSeed, 10, 0.15);
    case Role::secondaryText:
        return QColor::fromRgba(0xFF4A463F);
    case Role::mutedText:
        return QColor::fromRgba(0xFF8A857B);
    case Role::disabledText:
        return QColor::fromRgba(0xFFB0B0B0);
    case Role::iconInk:
        return QColor::fromRgba(0xFF3D4A43);
    case Role::border:
        return QColor::fromRgba(0xFFE4DDCF);
    case Role::borderStrong:
        return QColor::fromRgba(0xFFD6D2CA);
    case Role::surface:
        return QColor::fromRgba(0xFFFFFFFF);
    case Role::surfaceWarm:
        return QColor::fromRgba(0xFFF1F0EC);
    case Role::page:
        return QColor::fromRgba(kPageBackground);
    case Role::switchOff:
        return QColor::fromRgba(0xFFD6D2CA);
    case Role::danger:
        return QColor::fromRgba(kDanger);
    case Role::dangerHover:
        return QColor::fromRgba(0xFFCF4A3C);
    case Role::dangerSoft:
        return QColor::fromRgba(0xFFFDECEA);
    case Role::dangerMuted:
        return QColor::fromRgba(0xFFE3A59D);
    case Role::alert:
        return QColor::fromRgba(kAlert);
    case Role::warning:
        return QColor::fromRgba(0xFFD84315);
    case Role::caution:
        return QColor::fromRgba(0xFFE09112);
    case Role::cautionText:
        return QColor::fromRgba(0xFF8A5A00);
    case Role::recording:
        return QColor::fromRgba(0xFFE53935);
    case Role::info:
        return QColor::fromRgba(kInfo);
    case Role::infoSoft:
        return QColor::fromRgba(0xFFE8F0FB);
    case Role::noticeBrown:
        return QColor::fromRgba(kNoticeBrown);
    case Role::noticeGreen:
        return QColor::fromRgba(kNoticeGreen);
    case Role::scrollHandle:
        return QColor::fromRgba(0xFFC9C3B6);
    case Role::shadow:
        return QColor::fromRgba(0xFF000000);
    // Alpha 0xF0 is 240 of 255, so colorName() writes this one as rgba(31,74,58,240).
    case Role::darkCapsule:
        return QColor::fromRgba(0xF01F4A3A);
    case Role::boardWoodLight:
        return QColor::fromRgba(0xFFE9C088);
    case Role::boardWoodDark:
        return QColor::fromRgba(0xFFD9A864);
    case Role::boardInk:
        return QColor::fromRgba(0xFF4A3B27);
    case Role::boardFrameLight:
        return QColor::fromRgba(0xFF8A5A2E);
    case Role::boardFrameDark:
        return QColor::fromRgba(0xFF5E3A1A);
    case Role::boardPinned:
        return QColor::fromRgba(0xFFE08A2E);
    case Role::boardPinnedInk:
        return QColor::fromRgba(0xFF3A2A10);
    case Role::stoneBlack:
        return QColor::fromRgba(0xFF1A1A1A);
    case Role::stoneBlackShine:
        return QColor::fromRgba(0xFF6E6E6E);
    case Role::stoneWhite:
        return QColor::fromRgba(0xFFFFFFFF);
    case Role::stoneWhiteShade:
        return QColor::fromRgba(0xFFEDEDED);
    case Role::stoneWhiteEdge:
        return QColor::fromRgba(0xFFC8C8C8);
    case Role::stoneOutline:
        return QColor::fromRgba(0xFFAEAEAE);
    case Role::discRim:
        return QColor::fromRgba(0xFF9E9E9E);
    case Role::chartBlackSide:
        return QColor::fromRgba(0xFF2C2C2C);
    case Role::chartWhiteSide:
        return QColor::fromRgba(0xFFCBC3B5);
    case Role::wechat:
        return QColor::fromRgba(0xFF07C160);
    case Role::alipay:
        return QColor::fromRgba(0xFF1677FF);
    }
    // Reached only by a value that no case names. With no default in the switch, a compiler can
    // warn when a new role has no case.
    return Qt::black;
}

// `alpha` runs from 0 to 255 and replaces the role's own alpha; it does not multiply it.
QColor color(Role role, int alpha)
{
    QColor c = color(role);
    c.setAlpha(alpha);
    return c;
}

QString colorName(Role role)
{
    const QColor c = color(role);
    // Solid colours become "#rrggbb". The others need the rgba form to keep their alpha:
    // accentWash gives rgba(27,110,79,20).
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QFont font(const QFont &base, qreal pixelSize, int weight)
{
    // Point sizes keep fractions, pixel sizes do not; the screen's logical resolution is 96 dpi.
    QFont f = base;
    // A point is 1/72 inch, so 16 pixels become 12 points and 13 pixels become 9.75, a fraction
    // that setPixelSize(), which takes an int, could not hold.
    f.setPointSizeF(pixelSize * 72.0 / 96.0);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QPalette palette()
{
    // Tonal roles after the Material 3 scheme: primary at the seed's own tone, surfaces near
    // white with a trace of the seed's hue, text at tone 10.
    const QColor primary = color(Role::brand);
    const QColor onSurface = color(Role::onSurface);
    const QColor surface = tone(kSeed, 98, 0.2);
    const QColor surfaceHigh = tone(kSeed, 94, 0.25);
    const QColor outline = tone(kSeed, 50, 0.1);

    QPalette p;
    // setColor() without a group sets the active, inactive and disabled colours together.
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, surfaceHigh);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, surfaceHigh);
    p.setColor(QPalette::ButtonText, primary);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::LinkVisited, tone(kSeed, 25));
    p.setColor(QPalette::ToolTipBase, onSurface);
    p.setColor(QPalette::ToolTipText, surface);
    p.setColor(QPalette::PlaceholderText, outline);
    // This has to follow the calls above, which would otherwise overwrite the disabled group
    // again. Disabled button text fades from onSurface, not from the primary colour it has when
    // enabled.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor faded = onSurface;
        faded.setAlphaF(0.38f);
        p.setColor(QPalette::Disabled, role, faded);
    }
    return p;
}

// Runs from the top left corner to the bottom right in the coordinates of `rect`, so a shape that
// moves or changes size needs a new gradient.
QLinearGradient brandGradient(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(kSeed));
    gradient.setColorAt(1, QColor::fromRgba(kAccentGreen));
    return gradient;
}

}  // namespace theme
