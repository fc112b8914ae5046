#pragma once
// An empty screen template: it loads and handles memory warnings as any screen does and
// turns with the device (portrait and both landscapes).

#include <string>

#include "UIViewController.h"

class ImageBrowserViewController : public UIViewController {
public:
    std::string className() const override { return "ImageBrowserViewController"; }

    void viewDidLoad() override { UIViewController::viewDidLoad(); }
    void didReceiveMemoryWarning() override { UIViewController::didReceiveMemoryWarning(); }
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 7; }
    void willRotateToInterfaceOrientation(UIInterfaceOrientation, double) override {}
};
