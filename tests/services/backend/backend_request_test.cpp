/*
 * Checks three rules of the request layer that need no server: which base addresses are allowed,
 * how one path segment is escaped, and when a body counts as text.
 */
#include "services/backend/backend_request.h"

#include <gtest/gtest.h>

TEST(BackendRequest, UsesOnlyHttpsOrLoopbackHttpAddresses)
{
    struct Case {
        const char *base;
        bool allowed;
    };
    const Case cases[] = {
        {"https://api.example.com", true},
        {"HTTPS://api.example.com:8443", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.8.9.1", true},
        {"http://[::1]:9000", true},
        {"http://localhost:5000", true},
        {"http://api.example.com", false},
        {"http://10.0.0.2", false},
        {"http://127.0.0.1.evil.com", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
        {"api.example.com", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backend::isAllowedBase(QUrl(QString::fromUtf8(c.base))), c.allowed) << c.base;
}

TEST(BackendRequest, PercentEncodesAPathSegmentWhole)
{
    EXPECT_EQ(backend::pathSegment("abc-123_x.y~z"), "abc-123_x.y~z");
    // The slash becomes %2F, so a segment cannot add a path level; dots stay as they are.
    EXPECT_EQ(backend::pathSegment("../me?x=1#f"), "..%2Fme%3Fx%3D1%23f");
    EXPECT_EQ(backend::pathSegment("状 态"), "%E7%8A%B6%20%E6%80%81");
}

TEST(BackendRequest, DecodesBodiesAsStrictUtf8)
{
    backend::Response response;
    response.body = QByteArray("棋") + "ok";
    EXPECT_EQ(response.text(), QStringLiteral("棋ok"));
    // Bytes that start no character, a three-byte character cut after two, and an overlong slash.
    for (const QByteArray &bad : {QByteArray("\xff\xfe"), QByteArray("ab\xe6\xa3"), QByteArray("\xc0\xaf")}) {
        response.body = bad;
        EXPECT_THROW(response.text(), backend::InvalidTextError) << bad.toHex().constData();
    }
}
