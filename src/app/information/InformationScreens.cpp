/*
 * Registers both information screens under their class names. call_once makes later calls do
 * nothing.
 */
#include "InformationScreens.h"

#include <mutex>

#include "CInfoRichTextViewController.h"
#include "CInfoTabViewController.h"
#include "CVclClass.h"

void registerInformationScreens() {
    static std::once_flag once;
    std::call_once(once, [] {
        CVclClass::registerClass<CInfoTabViewController>("CInfoTabViewController");
        CVclClass::registerClass<CInfoRichTextViewController>("CInfoRichTextViewController");
    });
}
