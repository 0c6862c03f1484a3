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
    static LicenceRegistry &instance();

    void addLicence(LicenceCollector collector);

    // The collectors' entries in the order they were added, then the toolkit's own.
    QList<LicenceEntry> licences() const;

    // Qt, QCoro and libqrencode.
    static QList<LicenceEntry> toolkitLicences();

private:
    QList<LicenceCollector> collectors_;
};

// The permission and warranty paragraphs of the MIT License, line-wrapped as usually distributed.
QString mitLicenceTerms();

}  // namespace toolkit
