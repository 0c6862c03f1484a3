#pragma once
// A route listing the registered licences by package, each text with its line breaks.

#include "toolkit/licence_registry.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace toolkit {

class RootNavigator;

class LicencePage : public QWidget {
    Q_OBJECT
public:
    // Runs the registry's collectors now.
    explicit LicencePage(const LicenceRegistry &registry = LicenceRegistry::instance(), QWidget *parent = nullptr);

    // Package names in the order shown.
    QStringList packages() const { return packages_; }

    QSize sizeHint() const override { return {640, 560}; }

private:
    QStringList packages_;
};

// Shows the page as a route over everything and completes when it is closed.
QCoro::Task<> showLicencePage(RootNavigator *navigator);

}  // namespace toolkit
