#include "quorvel_app.h"

#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/game/game_page.h"
#include "ui/kit/application_once.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

void installChineseTranslations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         folder))
        QCoreApplication::installTranslator(translator);
    else {
        qWarning().noquote() << "未找到 Qt 中文翻译：" + folder;
        delete translator;
    }
}

// Locale, translations, palette, the style sheet and a font with CJK glyphs, once for the
// application: they are the application's own settings and stay with it.
void applyAppSettings()
{
    if (!application_once::firstTime("application settings"))
        return;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installChineseTranslations();
    theme::installLook();
}

}  // namespace

toolkit::RootNavigator *QuorvelApp::build(QWidget *parent) const
{
    applyAppSettings();
    auto *navigator = new toolkit::RootNavigator(&toolkit::rootNavigatorKey, parent);
    navigator->setObjectName(QStringLiteral("rootNavigator"));
    navigator->setDialogCornerRadius(theme::kDialogCornerRadius);
    // Built under its final parent: a tree moved under another parent is styled all over again.
    navigator->setHome(new GamePage(navigator));
    return navigator;
}

void runApp(const QuorvelApp &app, QWidget *content)
{
    if (!content)
        return;
    delete content->layout();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(app.build(content));
    content->window()->setWindowTitle(QString::fromUtf8(QuorvelApp::kTitle));
}
