#pragma once
// The root screen: shows the login screen (view id 20000) as its child.

#include "CViewBaseViewController.h"

class CLoginViewController;

class ObrinViewController : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "ObrinViewController"; }

    void viewDidLoad() override;

    // Never set: the login screen is kept in the list of child screens.
    std::shared_ptr<CLoginViewController> m_loginViewController;
};
