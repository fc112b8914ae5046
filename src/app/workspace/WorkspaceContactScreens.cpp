/*
 * Registers the four contact and organisation screen classes with CVclClass under their own class
 * names, so each can be made from that name.
 */
#include "WorkspaceContactScreens.h"

#include "CAddressBookController.h"
#include "CContactInfoController.h"
#include "COrganizationBrowserController.h"
#include "COrganizationController.h"
#include "CVclClass.h"

void registerContactScreens() {
    CVclClass::registerClass<CAddressBookController>("CAddressBookController");
    CVclClass::registerClass<CContactInfoController>("CContactInfoController");
    CVclClass::registerClass<COrganizationBrowserController>("COrganizationBrowserController");
    CVclClass::registerClass<COrganizationController>("COrganizationController");
}
