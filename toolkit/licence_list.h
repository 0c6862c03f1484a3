#pragma once
// The registered licences by package: each package's name as a heading, then its texts with their
// line breaks. The content of the licence page; the application gives it its frame and look.

#include "toolkit/licence_registry.h"

#include <QWidget>

namespace toolkit {

class LicenceList : public QWidget {
    Q_OBJECT
public:
    // Runs the registry's collectors now.
    explicit LicenceList(const LicenceRegistry &registry = LicenceRegistry::instance(), QWidget *parent = nullptr);

    // Package names in the order shown.
    QStringList packages() const { return packages_; }

private:
    QStringList packages_;
};

}  // namespace toolkit
