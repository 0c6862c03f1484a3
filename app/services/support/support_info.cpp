/*
 * Answers with the support contact, from the backend when it gives a usable reply and from the
 * built-in constants otherwise. fetch() returns the cached record at once, joins the request held
 * in inFlight_, or starts one through run(). run() waits for load(), puts the answer into the
 * shared Flight and wakes the waiters. Only load() fills cached_, after a whole reply was read, so
 * a fetch() after a failure asks again.
 */
#include "services/support/support_info.h"

#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "toolkit/observable.h"
#include "toolkit/process_reset.h"
#include "toolkit/tasks.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

#ifndef QUORVEL_SUPPORT_WECHAT
// Used only when the build defines none. It must be a non-empty literal: QStringLiteral takes
// nothing else, and wechat must not be empty.
#define QUORVEL_SUPPORT_WECHAT "QuorvelSupport"
#endif

using namespace std::chrono_literals;

SupportInfo SupportInfo::builtIn()
{
    return {QStringLiteral(QUORVEL_SUPPORT_WECHAT), QString(), QString()};
}

// One request shared by every caller that asks while it runs.
struct SupportContactService::Flight {
    std::optional<SupportInfo> answer;
    toolkit::ChangeNotifier done;
};

SupportContactService &SupportContactService::instance()
{
    static SupportContactService service;
    return service;
}

namespace {
[[maybe_unused]] const bool supportResets =
    toolkit::onProcessReset("SupportContactService", [] { SupportContactService::instance().resetForTesting(); });
}  // namespace

QCoro::Task<SupportInfo> SupportContactService::fetch()
{
    if (cached_)
        co_return *cached_;
    std::shared_ptr<Flight> flight = inFlight_;
    if (!flight) {
        flight = std::make_shared<Flight>();
        // Stored before run() starts, because a QCoro task runs at once up to its first suspension
        // and run() compares inFlight_ with its own flight.
        inFlight_ = flight;
        toolkit::startDetached(run(flight), "support contact fetch");
    }
    // If run() finished without suspending, the answer is already here and the signal has passed;
    // waiting for it would not end.
    if (!flight->answer)
        co_await qCoro(&flight->done, &toolkit::ChangeNotifier::changed);
    co_return flight->answer.value_or(SupportInfo::builtIn());
}

QCoro::Task<> SupportContactService::run(std::shared_ptr<Flight> flight)
{
    SupportInfo info = co_await load();
    // Cleared before the waiters wake, so a fetch() made by one of them cannot join a finished
    // flight.
    if (inFlight_ == flight)
        inFlight_.reset();
    flight->answer = std::move(info);
    flight->done.notifyListeners();
}

namespace {

// A value that is absent or null counts as empty; any other type than a text is a failure.
QString optionalText(const QJsonObject &data, const char *key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    // A number here fails the whole reply: load() catches the error and drops the other fields
    // too.
    if (!value.isString())
        throw std::runtime_error(std::string(key) + " 不是文本");
    return value.toString().trimmed();
}

}  // namespace

QCoro::Task<SupportInfo> SupportContactService::load()
{
    try {
        co_await AppConfig::load();
        backend::Request request = backend::Request::get(QStringLiteral("/api/quorvel/c/support"),
                                                         backend::Limits{8000ms, 8000ms, 8000ms, 20s});
        request.token = backend::TokenUse::omit;
        const backend::Response response = co_await backend::send(std::move(request));
        if (response.status != 200)
            co_return SupportInfo::builtIn();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(response.text().toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw std::runtime_error(parseError.errorString().toStdString());
        if (!document.isObject())
            throw std::runtime_error("回答不是 JSON 对象");
        const QJsonValue data = document.object().value(QLatin1String("data"));
        if (!data.isObject())
            co_return SupportInfo::builtIn();
        const QJsonObject fields = data.toObject();
        SupportInfo info;
        const QString wechat = optionalText(fields, "wechat");
        // A blank ID is replaced, yet the record still counts as a success: wechat "  " with hours
        // " 9-18 " caches the built-in ID and "9-18".
        info.wechat = wechat.isEmpty() ? SupportInfo::builtIn().wechat : wechat;
        info.qrUrl = optionalText(fields, "qrUrl");
        info.hours = optionalText(fields, "hours");
        cached_ = info;
        co_return info;
    } catch (const std::exception &error) {
        qDebug().noquote() << "拉人工支持渠道失败（用常量）：" + QString::fromUtf8(error.what());
    }
    co_return SupportInfo::builtIn();
}
