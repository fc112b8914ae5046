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
