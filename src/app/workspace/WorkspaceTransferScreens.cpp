#include "WorkspaceTransferScreens.h"

#include <mutex>

#include "CDownloadManagerController.h"
#include "CEntTopicDataExpand.h"
#include "CEnterpriseController.h"
#include "CEnterpriseInfoController.h"
#include "CEnterpriseLocalDSUpdateViewController.h"
#include "CEnterpriseTopicUpdateViewController.h"
#include "CMobileOfficeController.h"
#include "CSendQueueManagerController.h"
#include "CVclClass.h"

void registerTransferScreens() {
    static std::once_flag once;
    std::call_once(once, [] {
        CVclClass::registerClass<CSendQueueManagerController>("CSendQueueManagerController");
        CVclClass::registerClass<CDownloadManagerController>("CDownloadManagerController");
        CVclClass::registerClass<CEnterpriseController>("CEnterpriseController");
        CVclClass::registerClass<CMobileOfficeController>("CMobileOfficeController");
        CVclClass::registerClass<CEnterpriseInfoController>("CEnterpriseInfoController");
        CVclClass::registerClass<CEnterpriseLocalDSUpdateViewController>(
            "CEnterpriseLocalDSUpdateViewController");
        CVclClass::registerClass<CEnterpriseTopicUpdateViewController>(
            "CEnterpriseTopicUpdateViewController");
        CEntTopicDataExpand::installWorkspaceServices();
    });
}
