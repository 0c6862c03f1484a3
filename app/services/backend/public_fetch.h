#pragma once
// Fetching a public http or https resource that is not a backend call (the support contact's QR
// image, the update feed): no credential is sent, no redirect followed, time and size limited. It
// goes through the request layer's bounded exchange (backend_request.h), as every request does.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

// The body of a 200 answer. Throws std::runtime_error with the reason on a refused address
// (anything but http or https with a host), a network failure, 15 s of silence, an exchange
// longer than a minute, another status or a body over `maxBytes`. Tests cut the two limits with
// backend::ScopedLimitCaps (idle, whole).
QCoro::Task<QByteArray> fetchPublicUrl(QString url, qint64 maxBytes);

// The HTTP status the address answers (a redirect's status is answered, not followed). Throws std::runtime_error with the reason on a
// refused address or a network failure.
QCoro::Task<int> publicUrlStatus(QString url);

// Pictures fetched to be shown (avatars, the support QR code) are shown small: none is kept
// larger than this on its longer side.
inline constexpr int kShownImageSide = 512;

// The picture decoded at most kShownImageSide on its longer side, its proportions kept; none when
// it cannot be decoded or is too large to decode.
std::optional<QImage> decodeShownImage(const QByteArray &bytes);

// The decoded image (decodeShownImage), or none on any failure. Never fails.
QCoro::Task<std::optional<QImage>> fetchNetworkImage(QString url);
