// The process state of test programs on the application library: each process-wide service goes
// back to how the program starts, through its own reset. A service that gains state across calls
// gains a line here.
#include "process_state.h"

#include "services/account/auth_service.h"
#include "services/config/app_config.h"
#include "services/device/device_service.h"
#include "services/notices/notice_service.h"
#include "services/records/game_resume_store.h"
#include "services/support/support_info.h"
#include "services/update/updater_service.h"
#include "ui/kit/app_toast.h"

void testsupport::resetProcessState()
{
    AppConfig::resetForTesting();
    AuthService::instance().resetForTesting();
    DeviceService::instance().resetForTesting();
    NoticeService::instance().resetForTesting();
    SupportContactService::instance().resetForTesting();
    UpdaterService::resetForTesting();
    UpdaterService::setUpdater(nullptr);
    GameResumeStore::instance().savesFailing.setValue(false);
    setAppToastTimings(AppToastTimings{});
}
