#include "services/support/feedback_service.h"

#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "services/support/feedback_request.h"

#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

// Connect as the requests always have; a server that accepts and then stays silent, or trickles
// its answer, ends the request too, so the dialog waiting on it never waits for ever.
const backend::Limits kSubmitLimits{15s, 30s, 30s, 120s};
// The head is counted from the first byte sent, so its limit leaves time for the picture itself.
const backend::Limits kUploadLimits{20s, 120s, 30s, 180s};

}  // namespace

QCoro::Task<> FeedbackService::submit(QString type, QString content, QString contact)
{
    co_await AppConfig::load();
    backend::Request request =
        backend::Request::postJson(QStringLiteral("/api/quorvel/feedback"),
                                   QJsonDocument(feedback_request::body(type, content, contact)));
    request.limits = kSubmitLimits;
    const QString networkText = QStringLiteral("网络错误，请检查网络后重试：");
    const backend::Response response =
        co_await backend::sendOrNetworkFailure<FeedbackException>(std::move(request), networkText);
    const feedback_request::Answer answer = feedback_request::readAnswer(response.status, response.text().toUtf8());
    if (!answer.ok)
        throw FeedbackException(answer.message.value_or(QStringLiteral("提交失败（%1）").arg(response.status)));
}

QCoro::Task<QString> FeedbackService::uploadImage(QByteArray bytes, QString fileName)
{
    if (bytes.size() > kMaxImageBytes)
        throw FeedbackException(QStringLiteral("图片太大（超过 %1 MB），请换一张小一些的图片")
                                    .arg(kMaxImageBytes / (1024 * 1024)));
    co_await AppConfig::load();
    const QByteArray boundary = feedback_request::newBoundary();
    backend::Request request;
    request.method = "POST";
    request.path = QStringLiteral("/api/quorvel/feedback/image");
    request.contentType = "multipart/form-data; boundary=" + boundary;
    request.body = feedback_request::multipartBody(boundary, fileName, bytes);
    request.limits = kUploadLimits;
    const QString networkText = QStringLiteral("网络错误，图片上传失败：");
    const backend::Response response =
        co_await backend::sendOrNetworkFailure<FeedbackException>(std::move(request), networkText);
    const feedback_request::Answer answer = feedback_request::readAnswer(response.status, response.text().toUtf8());
    if (answer.ok) {
        const QJsonValue url = answer.envelope->value(QLatin1String("data")).toObject().value(QLatin1String("url"));
        if (url.isString() && !url.toString().isEmpty())
            co_return AppConfig::backendUrl() + QStringLiteral("/api") + url.toString();
    }
    throw FeedbackException(answer.message.value_or(QStringLiteral("图片上传失败（%1）").arg(response.status)));
}
