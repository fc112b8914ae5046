#pragma once
// A fixture for the round buttons, the selectors, the image browser and the file viewer:
// the manual clock, the screen and application as at start-up, a key window of 320 × 480
// whose root is a plain screen, a temporary folder for picture files, and clean records of
// alerts and web views. Pictures are real PNG and JPEG files drawn in bands of colour.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AnimationEngine.h"
#include "CFileView.h"
#include "CGContext.h"
#include "CViewBaseViewController.h"
#include "Clock.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "UIAlertView.h"
#include "UIApplication.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIWebView.h"
#include "UIWindow.h"

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        UIAlertView::resetRecord();
        UIWebView::clearLoadedURLs();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->setBackgroundColor(UIColor::whiteColor());
    }
    void TearDown() override {
        CFileView::releaseFileView();
        HeadlessHost::cancelAllTouches();
        AnimationEngine::completeAll();
        RunLoop::main().runPending();
        window->setHidden(true);
        window.reset();
        root.reset();
        settleAndResetHeadlessUi();
        UIAlertView::resetRecord();
        UIWebView::clearLoadedURLs();
    }

    // Lets the clock run on: animations end and their completions run.
    static void wait(double seconds) { RunLoop::main().runFor(seconds); }

public:
    // A picture of the size in four bands of colour, as an image.
    static std::shared_ptr<UIImage> picture(CGFloat width, CGFloat height) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
        CGContext* context = UIGraphicsGetCurrentContext();
        const CGColor colors[] = {
            {0.85, 0.2, 0.2, 1}, {0.2, 0.6, 0.3, 1}, {0.2, 0.4, 0.85, 1}, {0.95, 0.8, 0.2, 1}};
        for (int i = 0; i < 4; ++i) {
            context->setFillColor(colors[i]);
            context->fillRect(CGRectMake(0, height * i / 4, width, height / 4 + 1));
        }
        context->setFillColor({1, 1, 1, 1});
        context->fillEllipseInRect(CGRectMake(width / 4, height / 4, width / 2, height / 2));
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image;
    }

protected:
    // The picture written as a file in the temporary folder (JPEG when the name says so).
    std::string writePicture(const std::string& name, CGFloat width, CGFloat height) {
        auto image = picture(width, height);
        const bool jpeg =
            name.find(".jp") != std::string::npos || name.find(".JP") != std::string::npos;
        const Data data =
            jpeg ? UIImageJPEGRepresentation(*image, 0.9) : UIImagePNGRepresentation(*image);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(FileManager::writeFile(data, path, true));
        return path;
    }

    // A file holding the text.
    std::string writeText(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(FileManager::writeFile(reinterpret_cast<const uint8_t*>(text.data()),
                                           text.size(), path, true));
        return path;
    }

    ManualClockScope clock;
    TempDir dir;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CViewBaseViewController> root;
};
