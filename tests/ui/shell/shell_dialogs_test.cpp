// The shell's dialogs over a root navigator: about (with the licence page), release notes, the
// update announcement.

#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/support/support_info.h"
#include "services/update/appcast.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "toolkit/licence_list.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/dropdown.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/feed_updater.h"
#include "ui/shell/licence_dialog.h"
#include "ui/shell/support_contact_line.h"
#include "ui/shell/whats_new_dialog.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// Members are built in declaration order and destroyed in reverse, so the scratch home exists
// before the navigator and outlasts it.
struct Screen : ::testing::Test {
    Screen()
    {
        navigator.resize(1000, 720);
        navigator.setHome(new QWidget);
        navigator.show();
    }
    // Gives null when the top route is of another type, so one call serves as a wait condition and
    // as a check of which dialog is in front.
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(navigator.topRoute());
    }

    testsupport::TempHome home;
    toolkit::RootNavigator navigator;
};

// The search is recursive and takes in hidden labels too, so a text found here is present in the
// widget but not necessarily on screen.
QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

}  // namespace

TEST_F(Screen, AboutShowsVersionContactAndOpensTheLicences)
{
    // A backend that refuses at once: the built-in contact stays.
    private_file::write(runTask(AppPaths::file("config.json")), R"({"backend_url": "http://127.0.0.1:9"})");
    // Comes after the write and before the dialog opens, so that settings held from an earlier
    // test cannot stand in for the file just written.
    AppConfig::resetForTesting();
    showAboutQuorvel(navigator.home());
    testsupport::waitFor([&] { return top<AboutDialog>() != nullptr; });
    auto *about = top<AboutDialog>();
    // The wait's result is not checked, so a dialog that never came is caught here, before the
    // pointer is used.
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->findChild<QLabel *>("aboutVersion")->text(), "v1.2.2（build 132）");
    // Until the backend answers, the built-in contact shows.
    EXPECT_EQ(about->findChild<QLabel *>("supportWechat")->text(), SupportInfo::builtIn().wechat);
    // Joining with line breaks lets the sentence sit in any label, but it must be whole within
    // one.
    EXPECT_TRUE(labelTexts(about).join('\n').contains("完整清单与许可证请点下方「查看许可」"));

    QTest::mouseClick(about->findChild<QPushButton *>("aboutLicences"), Qt::LeftButton);
    testsupport::waitFor([&] { return top<LicenceDialog>() != nullptr; });
    auto *licences = top<LicenceDialog>();
    ASSERT_NE(licences, nullptr);
    EXPECT_TRUE(licences->findChild<toolkit::LicenceList *>()->packages().contains("Qt"));
    QTest::mouseClick(licences->findChild<QPushButton *>("licenceClose"), Qt::LeftButton);
    // The same pointer as before: closing the licences uncovers the first dialog rather than
    // opening a new one.
    EXPECT_EQ(top<AboutDialog>(), about);
    QTest::mouseClick(about->findChild<QPushButton *>("aboutClose"), Qt::LeftButton);
    // The home widget is not counted as a route, so zero means that every dialog is gone.
    EXPECT_EQ(navigator.routeCount(), 0);
    EXPECT_TRUE(testsupport::waitForDetachedWork());  // the contact's fetch
}

TEST_F(Screen, ReleaseNotesShowOnceAfterAnUpdate)
{
    // No last-seen file and a device id from an earlier run: an update from an old build.
    auto shown = maybeShowWhatsNew(navigator.home());
    testsupport::waitFor([&] { return top<WhatsNewDialog>() != nullptr; });
    auto *dialog = top<WhatsNewDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("whatsNewTitle")->text().contains("已更新到 1.2.2"), true);
    EXPECT_EQ(dialog->findChildren<QLabel *>("whatsNewNote").size(), 4);
    QTest::mouseClick(dialog->findChild<QPushButton *>("whatsNewOk"), Qt::LeftButton);
    EXPECT_EQ(navigator.routeCount(), 0);
    // Waited for only once the button has closed the dialog, and finished before the second call
    // starts, so that call sees whatever the first one recorded.
    runTask(std::move(shown));
    runTask(maybeShowWhatsNew(navigator.home()));  // the second start shows nothing
    EXPECT_EQ(navigator.routeCount(), 0);
}

TEST_F(Screen, UpdateAnnouncementOffersTheDownloadPageOnlyWhenThereIsOne)
{
    AppcastItem release{"新版本 1.3.0", "1.3.0", 140, "https://www.example.com/download"};
    // Built directly rather than pushed on the navigator: only the dialog's contents are under
    // test.
    UpdateAvailableDialog withPage(release);
    EXPECT_EQ(withPage.findChild<QLabel *>("updateTitle")->text(), "发现新版本 1.3.0");
    EXPECT_NE(withPage.findChild<QPushButton *>("updateDownload"), nullptr);
    release.downloadPage.clear();
    UpdateAvailableDialog withoutPage(release);
    // A hidden button would still be found, so null means it was never created.
    EXPECT_EQ(withoutPage.findChild<QPushButton *>("updateDownload"), nullptr);
}
