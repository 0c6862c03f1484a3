#pragma once
// What an avatar value means and the profile dialog's small rules: pure functions over texts,
// dates and image bytes.
//
// An avatar value is null or "" (none), "http…" (an image at that address), "/…" (an uploaded
// image, relative to the configured backend) or anything else (a text, as a rule one emoji).

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace avatar_rules {

bool isImageAvatar(const std::optional<QString> &value);
bool isUploadPath(const std::optional<QString> &value);
// The address an image avatar is drawn from; the empty text for other values.
QString imageUrl(const QString &value, const QString &backendUrl);
// A text avatar drawn as text: neither empty nor an image.
bool isTextAvatar(const std::optional<QString> &value);

// The 45 one-emoji presets, in the order they are offered.
const QStringList &presets();
// Whether a preset cell is marked for the edited avatar.
bool presetMarked(const std::optional<QString> &avatar, const QString &preset);

// The first user-perceived character of the trimmed nickname (a composed emoji stays whole),
// or the empty text.
QString placeholderText(const QString &nickname);

// The avatar value for an upload's answer: the address without the configured base when it
// starts with it, else the address whole.
QString pathFromUploadUrl(const QString &url, const QString &backendUrl);

// 256 x 256 PNG of the picture (cubic resize); undecodable bytes come back unchanged.
QByteArray resizeSquareToPng(const QByteArray &bytes);
// The centred square of the picture, 256 x 256 PNG; undecodable bytes come back unchanged.
QByteArray centerCropSquareToPng(const QByteArray &bytes);

// "2015-03-05": year, then month and day padded to two digits.
QString formatBirthday(const QDate &date);
// The picker's initial date: the stored birthday when it parses, else 2015-01-01.
QDate pickerInitialDate(const std::optional<QString> &birthday);

// The profile dialog's two-column layout needs a window at least 700 wide.
bool isWideProfileLayout(int windowWidth);

}  // namespace avatar_rules
