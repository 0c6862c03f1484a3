/*
 * Plays the host's side of the file dialogs, without showing any, and checks what FileService asks
 * for and what it makes of the answers. The fixture binds a messenger of its own, so a call from
 * FileService travels through it to the handler that the test has set on `host`. That handler's
 * answer comes back as a path, or as nullopt when there is none to use.
 */
#include "services/desktop/file_service.h"
#include "support/run_task.h"
#include "toolkit/binding.h"
#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace toolkit;
using testsupport::runTask;

namespace {

// The binding holds the addresses of `content` and `messenger`, so the destructor clears it while
// both still exist; members are destroyed only after its body. `host` is declared last and so goes
// before the messenger it points to.
class FileServiceTest : public ::testing::Test {
protected:
    FileServiceTest() { initBinding(HostContext{kAbiVersion, &content, &messenger}); }
    ~FileServiceTest() override { initBinding(HostContext{kAbiVersion, nullptr, nullptr}); }

    QWidget content;
    BinaryMessenger messenger;
    MethodChannel host{file_channel::kName, &messenger};
};

}  // namespace

// The first dialog opens where the host chooses (the documents); each later one opens in the folder
// of the last file chosen, after a restart too.
TEST_F(FileServiceTest, SendsTheMethodsTheHostExpectsAndTheFolderLastUsed)
{
    std::vector<MethodCall> calls;
    std::optional<QString> chosen = QStringLiteral("/home/a/棋谱/对局.sgf");
    // `chosen` is captured by reference: assigning it between the calls changes what the next
    // dialog answers.
    host.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        calls.push_back(call);
        result.success(chosen ? QCborValue(*chosen) : QCborValue(nullptr));
    });
    FileService files;
    EXPECT_EQ(runTask(files.openDialog()), chosen);
    chosen = QStringLiteral("/home/a/下载/复盘.sgf");
    EXPECT_EQ(runTask(files.saveDialog("对局.sgf")), chosen);
    chosen.reset();  // a cancel remembers nothing
    // A new FileService object still sends the folder, so the folder is not kept in the object.
    EXPECT_EQ(runTask(FileService().openDialog()), std::nullopt);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, file_channel::kOpenDialog);
    EXPECT_TRUE(calls[0].arguments.isUndefined());
    EXPECT_EQ(calls[1].method, file_channel::kSaveDialog);
    EXPECT_EQ(calls[1].stringArg(file_channel::kFileName), QString("对局.sgf"));
    // The folder comes from the path chosen one call earlier: "/home/a/棋谱/对局.sgf" gives
    // "/home/a/棋谱". The third call likewise gets the folder of the saved file.
    EXPECT_EQ(calls[1].stringArg(file_channel::kFolder), QString("/home/a/棋谱"));
    EXPECT_EQ(calls[2].method, file_channel::kOpenDialog);
    EXPECT_EQ(calls[2].stringArg(file_channel::kFolder), QString("/home/a/下载"));
}

TEST_F(FileServiceTest, EveryFailureLooksLikeACancel)
{
    struct Case {
        const char *what;
        MethodCallHandler handler;  // empty: no handler on the channel
    };
    const Case cases[] = {
        {"cancel", [](const MethodCall &, const MethodResult &r) { r.success(QCborValue(nullptr)); }},
        {"not implemented", [](const MethodCall &, const MethodResult &r) { r.notImplemented(); }},
        {"dropped without an answer", [](const MethodCall &, const MethodResult &) {}},
        {"number instead of a path", [](const MethodCall &, const MethodResult &r) { r.success(42); }},
        {"map instead of a path",
         [](const MethodCall &, const MethodResult &r) {
             r.success(QCborMap{{"path", "/x"}});
         }},
        {"empty path", [](const MethodCall &, const MethodResult &r) { r.success(QString()); }},
        {"no handler", {}},
    };
    FileService files;
    for (const Case &c : cases) {
        host.setMethodCallHandler(c.handler);
        // Each failure is met by both dialogs, and one FileService serves all the cases, so a
        // failed call must not spoil the next.
        EXPECT_EQ(runTask(files.saveDialog("a.sgf")), std::nullopt) << c.what;
        EXPECT_EQ(runTask(files.openDialog()), std::nullopt) << c.what;
    }

    // An undecodable reply, and no host binding at all.
    messenger.setMessageHandler(file_channel::kName,
                                [](const QByteArray &, BinaryReply reply) { reply(QByteArray("\xff\x00", 2)); });
    EXPECT_EQ(runTask(files.openDialog()), std::nullopt);
    initBinding(HostContext{kAbiVersion, nullptr, nullptr});
    EXPECT_EQ(runTask(files.openDialog()), std::nullopt);
}
