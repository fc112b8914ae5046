/*
 * Registers the transfer and enterprise screen classes by name and installs the topic expander's
 * services. It also supplies two helpers for the two-list screens: one builds the segmented title
 * control, the other places the lists under the navigation bar.
 */
#include "WorkspaceTransferScreens.h"

#include <mutex>

#include "CDownloadManagerController.h"
#include "CEntTopicDataExpand.h"
#include "CEnterpriseController.h"
#include "CEnterpriseInfoController.h"
#include "CEnterpriseLocalDSUpdateViewController.h"
#include "CEnterpriseTopicUpdateViewController.h"
#include "CMobileOfficeController.h"
#include "CSegmentedControl.h"
#include "CSendQueueManagerController.h"
#include "CVclClass.h"

void registerTransferScreens() {
    // call_once means repeated or concurrent calls register the seven classes and install the
    // expander services only the first time.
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

std::shared_ptr<CSegmentedControl> makeTransferListSegments(std::vector<std::string> titles,
                                                            const void* target,
                                                            std::function<void(int)> changed) {
    auto segmented = std::make_shared<CSegmentedControl>(std::move(titles));
    segmented->setFrame(CGRectMake(0, 0, 160, 32));
    // The control's own colours: blue titles and border, the selected segment filled blue
    // with a white title, as they read on the light bar.
    segmented->setSelectedSegmentIndex(0);
    segmented->addTarget(
        target,
        UIControlAction{"segmentAction:",
                        [changed = std::move(changed)](UIControl& control, UIEvent*) {
                            auto* seg = dynamic_cast<CSegmentedControl*>(&control);
                            if (seg && changed) changed(seg->selectedSegmentIndex());
                        }},
        UIControlEventValueChanged);
    return segmented;
}

CGRect transferListFrame(CGRect bounds, const UIView* navBar) {
    // Example: a bar at y 20 that is 44 high gives a top of 64, so in 320 × 568 bounds the lists
    // take 0, 64, 320 × 504.
    const CGFloat top = navBar ? navBar->frame().origin.y + navBar->frame().size.height : 0;
    return CGRectMake(0, top, bounds.size.width, bounds.size.height - top);
}
