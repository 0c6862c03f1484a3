/*
 * Calls the file channel as the application would and plays the user's part in the dialogs. A call
 * passes from caller over the shared messenger to the installed FileChannel, which puts a request
 * to the fake back end. That request stays open until answer() completes it, and the result then
 * comes back through the PendingCall. Tests must therefore call first, then answer by the
 * request's index.
 */
#include "file_channel.h"

#include "fake_backends.h"
#include "started.h"
#include "toolkit/host_channels.h"

#include <QCborMap>
#include <gtest/gtest.h>

using testsupport::PendingCall;
using testsupport::settle;
using testsupport::startCall;

namespace {

class FileChannelTest : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so messenger and dialogs exist here although
    // they are declared further down.
    FileChannelTest() { runner::FileChannel::install(&messenger, dialogs); }

    PendingCall call(const QString &method, const QCborValue &arguments = {})
    {
        PendingCall pending = startCall(caller, method, arguments);
        // Tests look at requests.back() right after call(), so the request must have reached the
        // back end by then.
        settle();
        return pending;
    }

    // Indexes count dialogs in the order they were asked for, and nullopt means cancelled. The
    // fake awaits a copy of the stored completer, so completing the stored one resumes it.
    void answer(size_t request, std::optional<QString> path)
    {
        dialogs->requests.at(request).answer.complete(std::move(path));
        settle();
    }

    toolkit::BinaryMessenger messenger;
    // Holds the messenger's address, so it is declared after it and destroyed before it.
    toolkit::MethodChannel caller{toolkit::file_channel::kName, &messenger};
    std::shared_ptr<fakes::FakeDialogBackend> dialogs = std::make_shared<fakes::FakeDialogBackend>();
};

TEST_F(FileChannelTest, SaveDialogSuggestsTheGivenNameOrTheDefault)
{
    QCborMap named;
    named.insert(QStringLiteral("name"), QStringLiteral("黑方 vs 白方.sgf"));
    QCborMap mistyped;
    mistyped.insert(QStringLiteral("name"), 5);
    // Only a string under "name" is used; no arguments, an empty map, a number or a bare string
    // gives the default.
    const std::pair<QCborValue, QString> cases[] = {
        {QCborValue(), "对局.sgf"},        {QCborValue(QCborMap()), "对局.sgf"},    {QCborValue(mistyped), "对局.sgf"},
        {QCborValue("x.sgf"), "对局.sgf"}, {QCborValue(named), "黑方 vs 白方.sgf"},
    };
    for (const auto &[given, expected] : cases) {
        call("saveDialog", given);
        EXPECT_EQ(dialogs->requests.back().kind, "save");
        EXPECT_EQ(dialogs->requests.back().suggestedName, expected);
        answer(dialogs->requests.size() - 1, std::nullopt);
    }
}

TEST_F(FileChannelTest, EachDialogAnswersWithItsPathOrNothing)
{
    struct Case {
        const char *method;
        std::optional<QString> chosen;
    };
    const Case cases[] = {
        {"saveDialog", "/home/me/对局.sgf"},
        {"saveDialog", std::nullopt},
        {"openDialog", "/home/me/a.sgf"},
        {"openDialog", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const PendingCall reply = call(c.method);
        EXPECT_FALSE(reply.done());  // answered when the dialog closes, not before
        answer(dialogs->requests.size() - 1, c.chosen);
        ASSERT_TRUE(reply.done());
        // Cancelling is still an implemented call with a null value, which keeps it apart from an
        // unknown method.
        EXPECT_TRUE(reply.value().implemented);
        if (c.chosen)
            EXPECT_EQ(reply.value().value.toString(), *c.chosen);
        else
            EXPECT_TRUE(reply.value().value.isNull());
    }
}

TEST_F(FileChannelTest, EachDialogOpensInTheFolderItIsGiven)
{
    QCborMap save;
    save.insert(QStringLiteral("name"), QStringLiteral("对局.sgf"));
    save.insert(QStringLiteral("folder"), QStringLiteral("/home/me/棋谱"));
    QCborMap open;
    open.insert(QStringLiteral("folder"), QStringLiteral("/home/me/下载"));
    const struct {
        const char *method;
        QCborValue arguments;
        QString folder;  // empty: the dialog's own choice, the user's documents
    } cases[] = {
        {"saveDialog", save, "/home/me/棋谱"},
        {"openDialog", open, "/home/me/下载"},
        {"openDialog", QCborValue(), ""},
    };
    for (const auto &c : cases) {
        call(c.method, c.arguments);
        // A null QString equals "", so the last case accepts either.
        EXPECT_EQ(dialogs->requests.back().folder, c.folder) << c.method;
        answer(dialogs->requests.size() - 1, std::nullopt);
    }
}

TEST_F(FileChannelTest, DialogsOpenTogetherAreAnsweredSeparately)
{
    const PendingCall first = call("openDialog");
    const PendingCall second = call("openDialog");
    ASSERT_EQ(dialogs->requests.size(), 2u);
    // Answered in reverse order: replies paired by order of completion would give first "/b.sgf".
    answer(1, "/b.sgf");
    answer(0, "/a.sgf");
    EXPECT_EQ(first.value().value.toString(), "/a.sgf");
    EXPECT_EQ(second.value().value.toString(), "/b.sgf");
}

TEST_F(FileChannelTest, OtherMethodNamesAreNotImplemented)
{
    for (const char *method : {"SaveDialog", "opendialog", "playStone", ""}) {
        SCOPED_TRACE(method);
        const PendingCall reply = call(method);
        ASSERT_TRUE(reply.done());
        EXPECT_FALSE(reply.value().implemented);
    }
    // A refused name must not open a dialog on the way.
    EXPECT_TRUE(dialogs->requests.empty());
}

}  // namespace
