#pragma once
// The support contact (a WeChat ID, the service hours, an optional QR image), fetched from the
// backend at most once per run when the fetch succeeds; the built-in contact stands in otherwise.

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

struct SupportInfo {
    QString wechat;  // never empty
    QString qrUrl;   // "" for none
    QString hours;   // "" for none

    bool operator==(const SupportInfo &) const = default;

    // The built-in WeChat ID (a build setting) with no image and no hours.
    static SupportInfo builtIn();
};

class SupportContactService {
public:
    static SupportContactService &instance();

    // The cached record, the answer of the request under way, or a new request's answer.
    // Never fails: every failure answers the built-in contact, which is not cached.
    QCoro::Task<SupportInfo> fetch();

    const std::optional<SupportInfo> &cached() const { return cached_; }

    // Test-only: forget the cached record, as at process start.
    void resetForTesting() { cached_.reset(); }

private:
    SupportContactService() = default;
    struct Flight;
    QCoro::Task<SupportInfo> load();
    QCoro::Task<> run(std::shared_ptr<Flight> flight);

    std::optional<SupportInfo> cached_;
    std::shared_ptr<Flight> inFlight_;
};
