#pragma once
// "config.json" in the data folder: the backend's base URL, the site URL and the default voice.
// Loaded once per process; nothing in the application writes it.

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

class AppConfig {
public:
    AppConfig() = delete;

    // Reads "config.json" the first time; later calls return at once. A failure prints
    // "AppConfig 读取失败：" + error and leaves the defaults for the rest of the process. Never fails.
    static QCoro::Task<> load();

    // The value of a key when it is a non-empty JSON string, otherwise none.
    static std::optional<QString> str(const QString &key);

    // "backend_url" with one trailing "/" dropped, or the built-in backend address.
    static QString backendUrl();
    // "site_url" as written, or the built-in site address.
    static QString siteUrl();
    // "volc_tts_speaker", or "zh_female_cancan_uranus_bigtts".
    static QString volcTtsSpeaker();

    static QString defaultBackendUrl();
    static QString defaultSiteUrl();

    // Test-only: forget what was loaded, as at process start.
    static void resetForTesting();

private:
    static QJsonObject &data();
};
