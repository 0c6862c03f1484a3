/*
 * Sorts avatar values by their first characters into images, uploads and texts, and prepares what
 * the profile dialog shows or sends: addresses, presets, resized pictures and birthday texts. The
 * functions keep no state apart from the preset list, which is built once. imageUrl() and
 * pathFromUploadUrl() are counterparts, one adding the backend's base to a path and the other
 * removing it.
 */
#include "services/account/avatar_rules.h"

#include <QBuffer>
#include <QImage>
#include <QTextBoundaryFinder>

namespace avatar_rules {

namespace {

constexpr int kAvatarSide = 256;

// Ignores the aspect ratio: a 600 x 300 picture passed in whole is squeezed to 256 x 256, so
// centerCropSquareToPng() cuts its square first.
QByteArray pngOf(const QImage &square)
{
    // Qt's smooth scaling is its bicubic-quality filter.
    const QImage scaled = square.scaled(kAvatarSide, kAvatarSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    return out;
}

}  // namespace

bool isImageAvatar(const std::optional<QString> &value)
{
    // The prefix test also covers "https" and is case-sensitive: a value starting with "HTTP"
    // counts as text.
    return value && (value->startsWith(QLatin1Char('/')) || value->startsWith(QLatin1String("http")));
}

bool isUploadPath(const std::optional<QString> &value)
{
    return value && value->startsWith(QLatin1Char('/'));
}

bool isTextAvatar(const std::optional<QString> &value)
{
    return value && !value->isEmpty() && !isImageAvatar(value);
}

QString imageUrl(const QString &value, const QString &backendUrl)
{
    if (value.startsWith(QLatin1String("http")))
        return value;
    // The two are joined as they stand, the path's own "/" being the separator.
    if (value.startsWith(QLatin1Char('/')))
        return backendUrl + value;
    return {};
}

const QStringList &presets()
{
    static const QStringList list = [] {
        // char32_t is needed because a point such as 0x1F431 lies beyond 16 bits and takes two
        // QChars.
        const char32_t points[] = {
            0x1F431, 0x1F436, 0x1F43C, 0x1F430, 0x1F98A, 0x1F42F, 0x1F428, 0x1F43B, 0x1F981, 0x1F435, 0x1F438, 0x1F437,
            0x1F414, 0x1F427, 0x1F984, 0x1F41D, 0x1F98B, 0x1F419, 0x1F422, 0x1F42C, 0x1F337, 0x1F33B, 0x1F340, 0x1F335,
            0x1F338, 0x1F339, 0x1F334, 0x1F344, 0x2B50,  0x1F308, 0x1F466, 0x1F467, 0x1F9D2, 0x1F476, 0x1F9D1, 0x1F468,
            0x1F469, 0x1F600, 0x1F60E, 0x1F916, 0x1F44D, 0x1F970, 0x1F929, 0x26BD,  0x1F388,
        };
        QStringList out;
        for (char32_t point : points)
            out << QString::fromUcs4(&point, 1);
        return out;
    }();
    return list;
}

bool presetMarked(const std::optional<QString> &avatar, const QString &preset)
{
    return avatar && !avatar->isEmpty() && !isUploadPath(avatar) && *avatar == preset;
}

QString placeholderText(const QString &nickname)
{
    const QString trimmed = nickname.trimmed();
    if (trimmed.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    // The boundary counts UTF-16 units, so an emoji of several units is taken whole; without a
    // boundary the whole text is used.
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size());
}

QString pathFromUploadUrl(const QString &url, const QString &backendUrl)
{
    if (!backendUrl.isEmpty() && url.startsWith(backendUrl))
        return url.mid(backendUrl.size());
    return url;
}

QByteArray resizeSquareToPng(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return bytes;
    return pngOf(image);
}

QByteArray centerCropSquareToPng(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return bytes;
    const int side = std::min(image.width(), image.height());
    // A 400 x 300 picture gives side 300 and offsets 50 and 0; an odd surplus is rounded down.
    return pngOf(image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side));
}

QString formatBirthday(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate pickerInitialDate(const std::optional<QString> &birthday)
{
    if (birthday && !birthday->isEmpty()) {
        // An impossible date such as "2015-02-30" parses as invalid and falls through to the
        // default.
        const QDate parsed = QDate::fromString(*birthday, Qt::ISODate);
        if (parsed.isValid())
            return parsed;
    }
    return QDate(2015, 1, 1);
}

bool isWideProfileLayout(int windowWidth)
{
    return windowWidth >= 700;
}

}  // namespace avatar_rules
