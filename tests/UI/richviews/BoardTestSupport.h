#pragma once
// A fixture for the editing boards and the photo browser: the browser fixture's screen and
// clock, the coach-mark file of the documents folder started afresh (or with every board's
// marks already seen), and helpers to stroke a finger along points and read pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "CFileHelper.h"
#include "CUserGuideManager.h"
#include "CUserGuideView.h"
#include "Snapshot.h"

class BoardTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        CFileHelper::initPath();
        guideFile =
            std::filesystem::path(CFileHelper::getDocumentPath()) / CUserGuideManager::kFileName;
        std::filesystem::remove(guideFile);
        CUserGuideManager::releaseUserGuideManager();
    }
    void TearDown() override {
        BrowserTest::TearDown();
        CUserGuideManager::releaseUserGuideManager();
        std::filesystem::remove(guideFile);
    }

    // Every coach mark already seen: no overlay takes the taps.
    static void guidesSeen() {
        for (const char* key :
             {"DrawingView", "HandWritingView", "HandWritingViewDel", "photoBrowserViewController"})
            CUserGuideManager::setUserGuideStatus(1, key);
    }
    // The coach-mark overlays on the screen.
    std::vector<CUserGuideView*> guides() const {
        return HeadlessHost::findByClass<CUserGuideView>(*window);
    }
    // Dismisses every overlay by a tap once it takes taps.
    void dismissGuides() {
        wait(CUserGuideView::kTapDelay + 0.1);
        while (!guides().empty()) {
            HeadlessHost::tap(CGPointMake(160, 240));
            wait(CUserGuideView::kFade + 0.1);
        }
    }
    // What plistutil makes of the coach-mark file, as XML text.
    std::string guideFileXml() const {
        const std::string command = "plistutil -f xml -i '" + guideFile.string() + "' -o -";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }

    // One finger down at the first point, moved through the others, lifted; the clock
    // does not move.
    static void stroke(const std::vector<CGPoint>& points) {
        if (points.empty()) return;
        HeadlessHost::touchDown(points.front());
        for (size_t i = 1; i < points.size(); ++i) HeadlessHost::touchMove(points[i]);
        HeadlessHost::touchUp();
    }
    // A straight stroke in ten steps.
    static void line(CGPoint from, CGPoint to) {
        std::vector<CGPoint> points;
        for (int i = 0; i <= 10; ++i)
            points.push_back(
                CGPointMake(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10));
        stroke(points);
    }
    static bool near(const RGBA8& p, uint32_t hex, int alpha = 255, int tolerance = 6) {
        const int r = (hex >> 16) & 0xFF, g = (hex >> 8) & 0xFF, b = hex & 0xFF;
        return std::abs(p.red - r) <= tolerance && std::abs(p.green - g) <= tolerance &&
               std::abs(p.blue - b) <= tolerance && std::abs(p.alpha - alpha) <= tolerance;
    }

    std::filesystem::path guideFile;
};
