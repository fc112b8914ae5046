#pragma once
// The about screen (view id 170000; the login screen presents it too): the product's name, the
// version and two legal-notice lines over the enterprise topic's background or the launch
// image.

#include <functional>
#include <memory>
#include <string>

#include "CViewBaseViewController.h"
#include "UIColor.h"
#include "UIImageView.h"

class CAboutViewController : public CViewBaseViewController {
public:
    static constexpr int32_t kViewId = 170000;
    // The product's one name, on this screen and wherever the client names itself.
    static constexpr const char* kProductName = "Obrin";
    static constexpr const char* kRightsHolder = "Obrin 软件工作室 版权所有";
    static constexpr const char* kRightsStatement = "Copyright © 2026 Obrin. All rights reserved.";

    // The colours of the version line and the legal lines (the UI configuration's).
    struct Colors {
        std::function<std::shared_ptr<UIColor>()> version;
        std::function<std::shared_ptr<UIColor>()> company;
    };
    static void setColors(Colors colors);

    CAboutViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CAboutViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    // The topic's about background of the enterprise under the user path.
    static std::string topicBackgroundPath(const std::string& userPath, int32_t enterprise);
    // The launch image for a screen height.
    static std::string launchImageName(CGFloat screenHeight);

    UIViewController* parentController() const { return m_parentController; }
    void setParentController(UIViewController* parent) { m_parentController = parent; }
    const std::shared_ptr<UIImageView>& backgroundView() const { return m_backgroundView; }
    const std::string& backgroundSource() const { return m_backgroundSource; }

private:
    UIViewController* m_parentController = nullptr;
    std::shared_ptr<UIImageView> m_backgroundView;
    std::string m_backgroundSource;
};
