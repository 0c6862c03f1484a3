// The App library's entry point, run once by the host after its window exists.

#include "quorvel_app.h"
#include "services/config/app_paths.h"
#include "services/config/instance_lock.h"
#include "services/config/private_file.h"
#include "services/update/updater_service.h"
#include "toolkit/binding.h"
#include "toolkit/entry.h"
#include "toolkit/licence_registry.h"
#include "toolkit/process_reset.h"
#include "ui/shell/feed_updater.h"

#include <QDebug>
#include <QMessageBox>

#include <memory>

namespace {

toolkit::LicenceEntry kataGoLicence()
{
    return {{QStringLiteral("KataGo")},
            QStringLiteral("KataGo —— 围棋 AI 引擎\n"
                           "Copyright 2022 David J Wu (\"lightvector\") and/or other authors of the content in this "
                           "repository.\n"
                           "https://github.com/lightvector/KataGo\n"
                           "\n"
                           "MIT License\n"
                           "\n")
                + toolkit::mitLicenceTerms()};
}

toolkit::LicenceEntry kataGoNetworkNotice()
{
    return {{QStringLiteral("KataGo 神经网络模型")},
            QStringLiteral("本应用内置的围棋神经网络权重来自 KataGo 项目开放发布的训练模型，用于本机离线对弈与分析。"
                           "模型版权归 KataGo 项目及其贡献者所有。")};
}

// What the entry does once per process, however often it runs: the program runs it once, the
// tests in each test that starts the application.
struct Started {
    std::unique_ptr<InstanceLock> dataFolderLock;  // held for the life of the process
    bool licencesAdded = false;
};
Started started;
[[maybe_unused]] const bool startedResets = toolkit::onProcessReset("application entry", [] { started = {}; });

void registerNativeLicenses()
{
    if (started.licencesAdded)
        return;
    started.licencesAdded = true;
    toolkit::LicenceRegistry::instance().addLicence([] { return QList{kataGoLicence(), kataGoNetworkNotice()}; });
}

// A word to the player before the window opens, in the application's language; the text (it may
// hold the user's folder) is shown as the words it is.
void tellAtStart(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QStringLiteral("栖岚围棋"), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("知道了"), QMessageBox::AcceptRole);
    box.exec();
}

// Held for the life of the process. False when another running program has the data folder.
bool takeDataFolder(QWidget *content)
{
    if (started.dataFolderLock)
        return true;
    DataFolderClaim claim = claimDataFolder();
    if (claim.takenByAnother)
        return false;
    if (claim.warning) {
        qWarning().noquote() << *claim.warning;
        tellAtStart(content, QMessageBox::Warning, *claim.warning);
    }
    if (!claim.lock)
        return true;
    started.dataFolderLock = std::move(claim.lock);
    // With the folder ours alone, no write is under way: what a kill left behind can go.
    private_file::removeLeftoverTemporaries(AppPaths::dataDirNow());
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quorvel_app_main(toolkit::HostContext *context)
{
    if (!context || context->abiVersion != toolkit::kAbiVersion || !context->content) {
        qWarning() << "quorvel_app_main: unusable host context";
        return 1;
    }
    if (!takeDataFolder(context->content)) {
        qWarning().noquote() << QStringLiteral("栖岚围棋已在运行：同一数据文件夹只能打开一个程序");
        tellAtStart(context->content, QMessageBox::Information,
                    QStringLiteral("栖岚围棋已经在运行，请切换到已打开的窗口。"));
        return 2;
    }
    toolkit::initBinding(*context);
    registerNativeLicenses();
    UpdaterService::setUpdater(&FeedUpdater::instance());
    runApp(QuorvelApp(), context->content);
    return 0;
}
