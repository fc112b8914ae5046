#include "MapScreens.h"

#include "CRichTextMapViewController.h"
#include "CVclClass.h"

void registerMapScreens() {
    CVclClass::registerClass<CRichTextMapViewController>("CRichTextMapViewController");
}
