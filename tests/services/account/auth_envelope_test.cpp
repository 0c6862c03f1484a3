/*
 * Checks how an HTTP status and a body text turn into either the answer's data or a thrown
 * AuthException, using a table with one case per row. The expected column is read in two ways: as
 * the data's compact text where the row should succeed, as the exception's message where it should
 * fail. A second test looks at the two exception types by themselves.
 */
#include "services/account/auth_service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

struct EnvelopeCase {
    const char *name;
    int httpStatus;
    const char *body;
    // Success: the data's compact JSON ("null" for none). Failure: the message raised.
    bool ok;
    const char *expected;
};

QString compact(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("null");
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isString())
        return value.toString();
    return QString::number(value.toDouble());
}

}  // namespace

TEST(AuthEnvelope, DecidesSuccessAndTheFailureText)
{
    // The rows that succeed combine HTTP 200 with either the number 200 in status or the text
    // "20000" in code; the same values in the other JSON type fail.
    const EnvelopeCase cases[] = {
        {"status number 200", 200, R"({"status":200,"data":{"a":1}})", true, R"({"a":1})"},
        {"code text 20000", 200, R"({"code":"20000","data":{"a":1}})", true, R"({"a":1})"},
        {"success without data", 200, R"({"status":200})", true, "null"},
        {"data of another type", 200, R"({"status":200,"data":"x"})", true, "x"},
        {"code as a number", 200, R"({"code":20000})", false, "请求失败（200）"},
        {"status as a text", 200, R"({"status":"200"})", false, "请求失败（200）"},
        {"envelope ok, http not", 201, R"({"status":200,"data":{}})", false, "请求失败（201）"},
        {"not json", 500, "<html>oops</html>", false, "请求失败（500）"},
        {"json but not an object", 200, "[1,2]", false, "请求失败（200）"},
        {"message first", 400, R"({"message":"账号或密码错误","data":{"message":"other"}})", false, "账号或密码错误"},
        {"empty message hides data.message", 400, R"({"message":"","data":{"message":"x"}})", false, "请求失败（400）"},
        {"null message falls to data.message", 400, R"({"message":null,"data":{"message":"验证码错误"}})", false,
         "验证码错误"},
        {"absent message falls to data.message", 400, R"({"data":{"message":"验证码错误"}})", false, "验证码错误"},
        {"message of another type", 400, R"({"message":42})", false, "42"},
        {"status 200 but a message and http 401", 401, R"({"status":200,"message":"登录已过期"})", false, "登录已过期"},
        {"empty body", 502, "", false, "请求失败（502）"},
    };
    for (const EnvelopeCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ok) {
            EXPECT_EQ(compact(AuthService::parseEnvelope(c.httpStatus, QString::fromUtf8(c.body))),
                      QString::fromUtf8(c.expected));
        } else {
            try {
                AuthService::parseEnvelope(c.httpStatus, QString::fromUtf8(c.body));
                // Reached when the call returned instead of throwing. It records a failure without
                // leaving the loop, so the remaining rows still run.
                ADD_FAILURE() << "no failure";
            } catch (const AuthException &error) {
                EXPECT_EQ(error.message(), QString::fromUtf8(c.expected));
                EXPECT_STREQ(error.what(), c.expected);
            }
        }
    }
}

TEST(AuthExceptions, CarryTheirMessageAloneAndAreNotKindsOfEachOther)
{
    const AuthRequiredException required;
    EXPECT_EQ(required.toString(), QStringLiteral("未登录或登录已过期，请先登录"));
    // A handler for AuthException therefore does not catch AuthRequiredException, nor the reverse;
    // a caller has to deal with the two separately.
    static_assert(!std::is_base_of_v<AuthException, AuthRequiredException>);
    static_assert(!std::is_base_of_v<AuthRequiredException, AuthException>);
    EXPECT_EQ(AuthException(QStringLiteral("网络错误")).toString(), QStringLiteral("网络错误"));
}
