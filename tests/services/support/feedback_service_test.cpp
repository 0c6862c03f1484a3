// The feedback client against the stand-in backend: submission, image upload, and each failure's
// text.

#include "services/support/feedback_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

class FeedbackServiceTest : public ::testing::Test {
protected:
    void SetUp() override { backend.pointApplicationHere(); }

    // Runs the task and gives the message of its FeedbackException. Another type of exception
    // passes through and fails the test; success gives a text that matches none of the expected
    // messages. The task's result is dropped, so submit() and uploadImage() can share this.
    template <typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const FeedbackException &error) {
            return error.message();
        }
        return "no failure";
    }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    FeedbackService service;
};

}  // namespace

TEST_F(FeedbackServiceTest, SubmitsAndUploads)
{
    runTask(service.submit("feature", "<p>想要让子棋</p>", ""));
    // Read before the upload below, which puts its own request at the end of the log.
    const auto sent = backend.log().last();
    EXPECT_EQ(sent.path, "/api/quorvel/feedback");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.json().value("type"), "feature");
    // An empty contact is left out of the request instead of being sent as "".
    EXPECT_FALSE(sent.json().contains("contact"));

    const QString url = runTask(service.uploadImage(QByteArray("\x89PNG", 4), "shot.png"));
    EXPECT_TRUE(url.startsWith(backend.baseUrl() + "/api/files/feedback/")) << url.toStdString();
    const auto upload = backend.log().last();
    EXPECT_TRUE(upload.header("content-type").startsWith("multipart/form-data; boundary=----quorvelBoundary"));
}

TEST_F(FeedbackServiceTest, FailuresReadAsTheUserShouldSeeThem)
{
    // HTTP succeeds but the body reports a failure: the backend's own message is shown unchanged.
    backend.script("POST", "/api/quorvel/feedback",
                   {{"status", 200}, {"json", QJsonObject{{"status", 500}, {"message", "内容违规"}}}});
    EXPECT_EQ(failureOf(service.submit("bug", "x", "")), "内容违规");
    // There is no message to show here, so the fixed text carries the HTTP status.
    backend.script("POST", "/api/quorvel/feedback", {{"status", 503}, {"body", "busy"}});
    EXPECT_EQ(failureOf(service.submit("bug", "x", "")), "提交失败（503）");
    // The answer has the mark of success, yet an empty address still counts as a failed upload.
    // The number shown is the HTTP status, hence 200.
    backend.script("POST", "/api/quorvel/feedback/image",
                   {{"status", 200}, {"json", QJsonObject{{"code", "20000"}, {"data", QJsonObject{{"url", ""}}}}}});
    EXPECT_EQ(failureOf(service.uploadImage("x", "a.png")), "图片上传失败（200）");
    // One byte over the limit is enough to be refused.
    EXPECT_TRUE(failureOf(service.uploadImage(QByteArray(FeedbackService::kMaxImageBytes + 1, 'x'), "big.png"))
                    .startsWith("图片太大"));

    // The pattern covers the image path and the plain one, and has to hold for both calls below. A
    // dropped connection has no status, so the texts differ from those above.
    backend.script("POST", "/api/quorvel/feedback*", {{"close", true}}, -1);
    EXPECT_TRUE(failureOf(service.uploadImage("x", "a.png")).startsWith("网络错误，图片上传失败："));
    EXPECT_TRUE(failureOf(service.submit("bug", "x", "")).startsWith("网络错误，请检查网络后重试："));
}
