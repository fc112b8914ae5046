/*
 * Registers each account screen class, plus the workspace's feedback screen, with CVclClass under
 * a name string identical to the class name, so the shell can later create any of these screens
 * from that string alone; nothing else is done, and the registrations are independent of one
 * another and of their order.
 */
#include "ShellAccountScreens.h"

#include "CApplyTrialViewController.h"
#include "CFeedbackViewController.h"
#include "CQuickExperienceNavController.h"
#include "CRegistViewController.h"
#include "CResetPasswordViewController.h"
#include "CServiceAgreementsViewController.h"
#include "CVclClass.h"
#include "CVerifyCodeHelpViewController.h"
#include "ChangePSWViewController.h"

void registerAccountScreens() {
    CVclClass::registerClass<ChangePSWViewController>("ChangePSWViewController");
    CVclClass::registerClass<CResetPasswordViewController>("CResetPasswordViewController");
    CVclClass::registerClass<CServiceAgreementsViewController>("CServiceAgreementsViewController");
    CVclClass::registerClass<CQuickExperienceNavController>("CQuickExperienceNavController");
    CVclClass::registerClass<CVerifyCodeHelpViewController>("CVerifyCodeHelpViewController");
    CVclClass::registerClass<CApplyTrialViewController>("CApplyTrialViewController");
    CVclClass::registerClass<CRegistViewController>("CRegistViewController");
    // The feedback screen of the more menu (630000) belongs to the workspace.
    CVclClass::registerClass<CFeedbackViewController>("CFeedbackViewController");
}
