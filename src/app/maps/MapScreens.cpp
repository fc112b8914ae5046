/*
 * Binds each map screen class to its name in the CVclClass registry. It also gives map screens one
 * way to open another screen by view id, recording in the switch parameter where to go back to.
 */
#include "MapScreens.h"

#include "CMapAffairMenuViewController.h"
#include "CMapCollectionEditViewController.h"
#include "CMapCollectionListViewController.h"
#include "CMapViewController.h"
#include "CRichTextMapViewController.h"
#include "CVclClass.h"
#include "ImportOfflineMapViewController.h"
#include "MapSettingViewController.h"

void registerMapScreens() {
    CVclClass::registerClass<CRichTextMapViewController>("CRichTextMapViewController");
    CVclClass::registerClass<CMapViewController>("CMapViewController");
    CVclClass::registerClass<CMapAffairMenuViewController>("CMapAffairMenuViewController");
    CVclClass::registerClass<CMapCollectionListViewController>("CMapCollectionListViewController");
    CVclClass::registerClass<CMapCollectionEditViewController>("CMapCollectionEditViewController");
    CVclClass::registerClass<MapSettingViewController>("MapSettingViewController");
    CVclClass::registerClass<ImportOfflineMapViewController>("ImportOfflineMapViewController");
}

void mapScreenSwitchViewNext(CViewBaseViewController& screen, int32_t vclId,
                             const CViewBaseViewController::ParamPtr& param) {
    static constexpr const char* kMainFrameClass = "CMainFrameController";
    auto parent = screen.superViewController();
    if (param) {
        // The previous id is the screen's own tag when there is no parent, the parent is the main
        // frame, or the parent has no view. For example, a screen hosted in another container
        // whose view tag is 42 records 42.
        const bool parentIsFrame = parent && parent->className() == kMainFrameClass;
        param->setPrevVclID(static_cast<int32_t>(!parent || parentIsFrame || !parent->view()
                                                     ? screen.view()->tag()
                                                     : parent->view()->tag()));
    }
    // The walk up stops at the first ancestor named CMainFrameController. With none in the chain
    // the direct parent switches, and with no parent nothing happens.
    auto frame = parent;
    while (frame && frame->className() != kMainFrameClass) frame = frame->superViewController();
    if (!frame) frame = parent;
    if (frame) frame->switchViewNext(vclId, param);
}
