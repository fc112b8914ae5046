#include "MapScreens.h"

#include "CRichTextMapViewController.h"
#include "CVclClass.h"
#include "ImportOfflineMapViewController.h"
#include "MapSettingViewController.h"

void registerMapScreens() {
    CVclClass::registerClass<CRichTextMapViewController>("CRichTextMapViewController");
    CVclClass::registerClass<MapSettingViewController>("MapSettingViewController");
    CVclClass::registerClass<ImportOfflineMapViewController>("ImportOfflineMapViewController");
}
