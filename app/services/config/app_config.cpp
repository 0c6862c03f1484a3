/*
 * Reads config.json once into an object shared by the whole process and answers settings from it,
 * with a default where one is unset. The getters neither wait nor read the file, so load() must
 * finish first; before that they answer the defaults. A file that cannot be read or parsed is
 * logged, not reported to the caller.
 */
#include "services/config/app_config.h"

#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "toolkit/process_reset.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <stdexcept>

namespace {

// What was read, with its defaults: nothing yet.
struct Loaded {
    QJsonObject values;
    bool done = false;
};
Loaded loaded;
[[maybe_unused]] const bool configResets = toolkit::onProcessReset("AppConfig", [] { AppConfig::resetForTesting(); });

}  // namespace

// A mutable reference into the shared state: a change made through it shows in the next getter
// call.
QJsonObject &AppConfig::data()
{
    return loaded.values;
}

QCoro::Task<> AppConfig::load()
{
    if (loaded.done)
        co_return;
    try {
        const QString path = co_await AppPaths::file(QStringLiteral("config.json"));
        if (const auto content = private_file::read(path, private_file::kDocumentFile)) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(*content, &error);
            if (error.error != QJsonParseError::NoError)
                throw std::runtime_error(error.errorString().toStdString());
            if (!doc.isObject())
                throw std::runtime_error("config.json 不是 JSON 对象");
            data() = doc.object();
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("AppConfig 读取失败：") + QString::fromUtf8(error.what());
    }
    // Set after a failure as well, so a broken file is not read again until a reset.
    loaded.done = true;
}

std::optional<QString> AppConfig::str(const QString &key)
{
    // A missing key, a non-string and an empty string all count as unset.
    const QJsonValue value = data().value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

QString AppConfig::backendUrl()
{
    QString url = str(QStringLiteral("backend_url")).value_or(defaultBackendUrl());
    // One trailing "/" would double the slash before every "/api/..." path.
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString AppConfig::siteUrl()
{
    return str(QStringLiteral("site_url")).value_or(defaultSiteUrl());
}

QString AppConfig::volcTtsSpeaker()
{
    return str(QStringLiteral("volc_tts_speaker")).value_or(QStringLiteral("zh_female_cancan_uranus_bigtts"));
}

QString AppConfig::defaultBackendUrl()
{
    return QStringLiteral(QUORVEL_BACKEND_URL);
}

QString AppConfig::defaultSiteUrl()
{
    return QStringLiteral(QUORVEL_SITE_URL);
}

void AppConfig::resetForTesting()
{
    // Clears the done flag with the values, so the next load() reads the file again.
    loaded = {};
}
