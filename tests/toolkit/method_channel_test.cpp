/*
 * Tests the method channel at two levels: MethodCodec turning calls and replies into bytes and
 * back, and two MethodChannel objects that share a name and a BinaryMessenger, one calling and one
 * handling. A reply can carry a value, even null, or say that the method is not implemented, and
 * the tests keep these apart.
 */
#include "support/run_task.h"
#include "toolkit/method_channel.h"

#include <gtest/gtest.h>

using namespace toolkit;
using testsupport::runTask;

TEST(MethodCodec, RoundTripsCallsAndReplies)
{
    QCborMap args;
    args.insert(QStringLiteral("path"), QStringLiteral("/tmp/a.wav"));
    const auto call = MethodCodec::decodeCall(MethodCodec::encodeCall({"playStone", args}));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, "playStone");
    EXPECT_EQ(call->stringArg("path"), QString("/tmp/a.wav"));
    // An argument of another type reads as absent, just as a missing one does.
    EXPECT_FALSE(call->numberArg("path"));
    EXPECT_FALSE(call->stringArg("missing"));

    const auto noArgs = MethodCodec::decodeCall(MethodCodec::encodeCall({"openDialog", {}}));
    ASSERT_TRUE(noArgs);
    EXPECT_FALSE(noArgs->stringArg("name"));

    const auto nothing = MethodCodec::decodeReply(MethodCodec::encodeReply(QCborValue(nullptr)));
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->implemented);
    EXPECT_TRUE(nothing->value.isNull());

    const auto number = MethodCodec::decodeReply(MethodCodec::encodeReply(2.5));
    ASSERT_TRUE(number);
    EXPECT_DOUBLE_EQ(number->value.toDouble(), 2.5);

    const auto missing = MethodCodec::decodeReply(MethodCodec::notImplemented());
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->implemented);

    // The length is given because the second byte is zero, where a plain C string would end.
    EXPECT_FALSE(MethodCodec::decodeReply(QByteArray("\xff\x00", 2)));
    EXPECT_FALSE(MethodCodec::decodeCall(QByteArray("garbage")));
}

TEST(MethodCall, IntegersCountAsNumbers)
{
    QCborMap args;
    args.insert(QStringLiteral("rate"), 1);
    args.insert(QStringLiteral("speed"), 0.5);
    const MethodCall call{"sayText", args};
    EXPECT_EQ(call.numberArg("rate"), 1.0);
    EXPECT_EQ(call.numberArg("speed"), 0.5);
}

TEST(MethodChannel, RepliesOnceAndAnswersMissingHandlersAsNotImplemented)
{
    BinaryMessenger messenger;
    MethodChannel caller("quorvel/test", &messenger);

    // No handler is set on this name yet, and the call still completes instead of waiting for
    // ever.
    EXPECT_FALSE(runTask(caller.invokeMethod("anything")).implemented);

    MethodChannel handlerSide("quorvel/test", &messenger);
    std::optional<MethodResult> parked;
    handlerSide.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        if (call.method == "echo") {
            result.success(call.arguments);
            result.success(QStringLiteral("second answer is dropped"));
        } else if (call.method == "later") {
            // Copying the result keeps the call open after the handler has returned. Without a
            // copy the call is answered as not implemented, as "dropped" shows below.
            parked = result;
        }
        // any other method: the result is dropped unanswered
    });

    const MethodReply echo = runTask(caller.invokeMethod("echo", QStringLiteral("hi")));
    EXPECT_TRUE(echo.implemented);
    EXPECT_EQ(echo.value.toString(), "hi");

    EXPECT_FALSE(runTask(caller.invokeMethod("dropped")).implemented);

    auto pending = [&]() -> QCoro::Task<MethodReply> { co_return co_await caller.invokeMethod("later"); };
    auto answerLater = [&]() -> QCoro::Task<MethodReply> {
        auto task = pending();
        // The call has to reach the handler before parked can be used; the reply of 7 is then
        // given before the task is awaited.
        testsupport::pumpEvents(std::chrono::milliseconds(20));
        EXPECT_TRUE(parked.has_value());
        parked->success(7);
        co_return co_await std::move(task);
    };
    const MethodReply later = runTask(answerLater());
    EXPECT_TRUE(later.implemented);
    EXPECT_EQ(later.value.toInteger(), 7);
}
