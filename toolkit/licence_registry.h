#pragma once
// The licences of the software the application ships. Collectors are added at start and called
// only when a licence page is built; the toolkit adds the entries of what it is built on.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace toolkit {

struct LicenceEntry {
    QStringList packages;  // the packages the text covers
    QString text;          // with its line breaks
};

using LicenceCollector = std::function<QList<LicenceEntry>()>;

class LicenceRegistry {
public:
    // The application's registry; the collectors added to it are dropped at each process reset
    // (process_reset.h), so that what one test adds never reaches the next.
    static LicenceRegistry &instance();

    void addLicence(LicenceCollector collector);

    // The collectors' entries in the order they were added, then the toolkit's own.
    QList<LicenceEntry> licences() const;

    // Qt, QCoro and libqrencode.
    static QList<LicenceEntry> toolkitLicences();

    void resetForTesting() { collectors_.clear(); }

private:
    QList<LicenceCollector> collectors_;
};

// The permission and warranty paragraphs of the MIT License, line-wrapped as usually distributed.
QString mitLicenceTerms();

}  // namespace toolkit
