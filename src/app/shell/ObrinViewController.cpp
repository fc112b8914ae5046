/*
 * At load, a login screen sized to the root view becomes the root screen's only child; it is told
 * not to log in automatically and is tagged with its view id.
 */
#include "ObrinViewController.h"

#include "CLoginViewController.h"
#include "UIApplication.h"

void ObrinViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyle::Default);
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("isAutoLogin"), Value("NO"));
    auto login = std::make_shared<CLoginViewController>(view()->bounds(), param);
    login->view()->setTag(CLoginViewController::kViewId);
    addViewController(login);
}
