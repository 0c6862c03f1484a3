#include "support/temp_home.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/entry.h"
#include "toolkit/licence_list.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/game/game_page.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPainter>
#include <gtest/gtest.h>

extern "C" int quorvel_app_main(toolkit::HostContext *context);

namespace {

// The host's side of the start: a main window whose central widget the entry fills.
struct Host {
    Host()
    {
        window.setCentralWidget(content);
        window.resize(1000, 720);
    }
    int start()
    {
        toolkit::HostContext context{toolkit::kAbiVersion, content, &messenger};
        return quorvel_app_main(&context);
    }
    QMainWindow window;
    QWidget *content = new QWidget;
    toolkit::BinaryMessenger messenger;
};

}  // namespace

TEST(AppFrame, EntryBuildsTheFrameOnTheRootNavigatorKey)
{
    testsupport::TempHome home;  // the game page reads and writes its data folder
    toolkit::HostContext wrongAbi{toolkit::kAbiVersion + 1, nullptr, nullptr};
    EXPECT_NE(quorvel_app_main(&wrongAbi), 0);
    EXPECT_EQ(toolkit::rootNavigatorKey.currentState(), nullptr);

    Host host;
    ASSERT_EQ(host.start(), 0);
    host.window.show();

    toolkit::RootNavigator *navigator = toolkit::rootNavigatorKey.currentState();
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->parentWidget(), host.content);
    EXPECT_EQ(navigator->size(), host.content->size());
    EXPECT_NE(qobject_cast<GamePage *>(navigator->home()), nullptr);
    EXPECT_NE(navigator->home()->findChild<QWidget *>("statusBanner"), nullptr);
    EXPECT_EQ(host.window.windowTitle(), "栖岚围棋 · Quorvel");
    EXPECT_EQ(QLocale().name(), "zh_CN");
    // The Qt translations are in: a standard text of Qt's own comes out in Chinese.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");

    // Dialogs get rounded corners of radius 14 over the dimmed barrier.
    auto *dialog = new QWidget;
    dialog->setMinimumSize(200, 120);
    auto pending = navigator->push(dialog);
    QImage frame(navigator->size(), QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    navigator->render(&frame);
    const QPoint card = dialog->mapTo(navigator, QPoint(0, 0));
    EXPECT_EQ(frame.pixel(card + QPoint(100, 60)), qRgb(255, 255, 255));
    EXPECT_LT(qRed(frame.pixel(card + QPoint(1, 1))), 200);             // outside the corner's curve
    EXPECT_EQ(frame.pixel(card + QPoint(5, 14)), qRgb(255, 255, 255));  // inside it
    navigator->pop();
}

// The host's window exists before the look is installed, and the game page is built under it at
// once: every widget takes the application's font and palette whatever was made first (a widget
// with the old font drew the banner's "·" from another font, and its rows at other heights).
TEST(AppFrame, TheHostsWindowAndThePageTakeTheApplicationsLook)
{
    testsupport::TempHome home;
    Host host;
    ASSERT_EQ(host.start(), 0);
    const QStringList families = QApplication::font().families();
    ASSERT_TRUE(families.contains("Noto Sans CJK SC"));
    toolkit::RootNavigator *navigator = toolkit::rootNavigatorKey.currentState();
    ASSERT_NE(navigator, nullptr);
    QWidget *page = navigator->home();
    EXPECT_EQ(page->parentWidget(), navigator);  // built where it is shown
    for (const QWidget *widget :
         {static_cast<const QWidget *>(&host.window), static_cast<const QWidget *>(host.content),
          static_cast<const QWidget *>(navigator), static_cast<const QWidget *>(page),
          static_cast<const QWidget *>(page->findChild<QWidget *>("statusBanner"))}) {
        EXPECT_EQ(widget->font().families(), families) << widget->metaObject()->className();
        EXPECT_EQ(widget->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window))
            << widget->metaObject()->className();
    }
}

TEST(AppFrame, LicencePageListsTheEngineFirst)
{
    Host host;
    ASSERT_EQ(host.start(), 0);
    toolkit::LicenceList page;
    const QStringList packages = page.packages();
    ASSERT_GE(packages.size(), 5);
    EXPECT_EQ(packages.mid(0, 2), (QStringList{"KataGo", "KataGo 神经网络模型"}));
    EXPECT_TRUE(packages.contains("Qt") && packages.contains("QCoro") && packages.contains("libqrencode"));
    EXPECT_EQ(packages.count("KataGo"), 1);  // the entry point registers its licences once

    const QList<QLabel *> texts = page.findChildren<QLabel *>("licenceText");
    ASSERT_GE(texts.size(), 2);
    const QStringList engine = texts[0]->text().split('\n');
    ASSERT_GE(engine.size(), 7);
    EXPECT_EQ(engine[0], "KataGo —— 围棋 AI 引擎");
    EXPECT_TRUE(engine[1].startsWith("Copyright 2022 David J Wu (\"lightvector\")"));
    EXPECT_EQ(engine[2], "https://github.com/lightvector/KataGo");
    EXPECT_EQ(engine[3], "");
    EXPECT_EQ(engine[4], "MIT License");
    EXPECT_EQ(engine[5], "");
    EXPECT_TRUE(engine[6].startsWith("Permission is hereby granted"));
    EXPECT_TRUE(texts[0]->text().endsWith("SOFTWARE."));
    EXPECT_EQ(texts[1]->text(),
              "本应用内置的围棋神经网络权重来自 KataGo 项目开放发布的训练模型，用于本机离线对弈与分析。"
              "模型版权归 KataGo 项目及其贡献者所有。");
}
