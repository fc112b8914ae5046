/*
 * Builds the about screen and its back navigation. The two colour getters are process-wide:
 * setColors stores them under a mutex from any thread, and viewDidLoad copies them under that
 * mutex and calls them outside it. The background is the enterprise topic's image when it exists
 * and loads, otherwise the launch image for the screen height, and backgroundSource records which
 * one was used.
 */
#include "CAboutViewController.h"

#include <mutex>

#include "CContext.h"
#include "CFileHelper.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UIScreen.h"

namespace {
// Guards aboutViewColors, which setColors may write from any thread while a screen reads it.
std::mutex aboutViewColorsMutex;
CAboutViewController::Colors aboutViewColors;
}  // namespace

void CAboutViewController::setColors(Colors colors) {
    std::lock_guard lock(aboutViewColorsMutex);
    aboutViewColors = std::move(colors);
}

CAboutViewController::CAboutViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

std::string CAboutViewController::topicBackgroundPath(const std::string& userPath,
                                                      int32_t enterprise) {
    // For a user path "/u" and enterprise 12 this gives "/u/ent/12/topic/aboutBackground.png".
    return userPath + "/ent/" + std::to_string(enterprise) + "/topic/aboutBackground.png";
}

std::string CAboutViewController::launchImageName(CGFloat screenHeight) {
    // A height of 480 or less gives "Default.png"; 568 gives "Default-568h.png".
    return screenHeight <= 480 ? "Default.png" : "Default-568h.png";
}

void CAboutViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("关于我们"), "返回", "");
    const CGRect bounds = view()->bounds();
    std::shared_ptr<UIImage> image;
    if (auto context = CContext::GetContext()) {
        const std::string path =
            topicBackgroundPath(context->m_szUserpath(), context->m_nEnterprisenumber());
        // An empty user path is skipped, since it would yield a path at the root;
        // m_backgroundSource is set only when the file actually loads, so an unloadable file falls
        // back to the launch image.
        if (!context->m_szUserpath().empty() && CFileHelper::isFileExist(path)) {
            image = UIImage::imageWithContentsOfFile(path);
            if (image) m_backgroundSource = path;
        }
    }
    if (!image) {
        m_backgroundSource = launchImageName(UIScreen::mainScreen()->bounds().size.height);
        image = UIImage::imageNamed(m_backgroundSource);
    }
    // Starts 44 points down, below the navigation bar, and is inserted at index 0 so that every
    // label added later lies above it.
    m_backgroundView = std::make_shared<UIImageView>(
        CGRectMake(0, 44, bounds.size.width, bounds.size.height - 44));
    m_backgroundView->setImage(image);
    view()->insertSubview(m_backgroundView, 0);

    Colors colors;
    {
        std::lock_guard lock(aboutViewColorsMutex);
        // The getters are copied under the lock and called outside it, so a getter that itself
        // calls setColors cannot deadlock on the non-recursive mutex.
        colors = aboutViewColors;
    }
    // An unset getter gives null, and the label then takes the default colour 0xEEF3F9.
    auto versionColor = colors.version ? colors.version() : nullptr;
    auto companyColor = colors.company ? colors.company() : nullptr;

    // The name label sits near the vertical middle and the version label 25 points below it: a
    // height of 480 gives 215 and 240.
    const CGFloat nameY = (bounds.size.height - 50) / 2;
    auto name = std::make_shared<UILabel>(CGRectMake(27, nameY, 266, 21));
    name->setText(kProductName);
    name->setTextColor(UIColor::blackColor());
    name->setTextAlignment(NSTextAlignment::Center);
    name->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(name);

    auto context = CContext::GetContext();
    auto version =
        std::make_shared<UILabel>(CGRectMake(10, nameY + 25, bounds.size.width - 20, 21));
    version->setText(context ? context->m_szVersionname() : "");
    version->setFont(UIFont::systemFontOfSize(12));
    version->setTextAlignment(NSTextAlignment::Center);
    version->setBackgroundColor(UIColor::clearColor());
    version->setTextColor(versionColor ? versionColor : UIColorExtend::colorWithHex(0xEEF3F9));
    view()->addSubview(version);

    const char* lines[] = {kRightsHolder, kRightsStatement};
    // Each offset is measured up from the bottom edge, so the rights holder lies above the
    // statement: a height of 480 puts them at 400 and 420.
    const CGFloat offsets[] = {80, 60};
    for (int i = 0; i < 2; ++i) {
        auto label = std::make_shared<UILabel>(
            CGRectMake(10, bounds.size.height - offsets[i], bounds.size.width - 20, 20));
        label->setText(lines[i]);
        label->setFont(UIFont::systemFontOfSize(12));
        label->setTextAlignment(NSTextAlignment::Center);
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextColor(companyColor ? companyColor : UIColorExtend::colorWithHex(0xEEF3F9));
        view()->addSubview(label);
    }
}

void CAboutViewController::barLeftBtnClick(Object*) {
    // A nonzero previous id means the screen was switched in, so the container of its superview
    // switches back; otherwise it was presented and is dismissed by the set parent or, failing
    // that, by its presenter.
    if (prevVclID() != 0) {
        auto container = std::dynamic_pointer_cast<CViewBaseViewController>(
            findViewControllerWithView(view()->superview()));
        if (container) container->switchViewPrev(prevVclID(), nullptr);
        return;
    }
    UIViewController* parent = m_parentController ? m_parentController : presentingViewController();
    if (parent) parent->dismissViewControllerAnimated(true);
}
