// Coach marks: the shown flags on disk, the overlay's geometry, and taps as a person makes
// them.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CFileHelper.h"
#include "CUserGuideManager.h"
#include "CUserGuideView.h"
#include "PropertyList.h"
#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "TestSupport.h"
#include "UIImage.h"
#include "UIWindow.h"

namespace {

// What plistutil makes of the file, as XML text.
std::string plistutilXml(const std::filesystem::path& file) {
    const std::string command = "plistutil -f xml -i '" + file.string() + "' -o -";
    std::string out;
    // If popen fails, the result stays empty, so the later find checks fail and print an empty
    // text instead of the test crashing.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        // fread returns 0 at the end of the pipe or on a read error, which ends the loop; each
        // chunk is appended by its real length n, not by the buffer size.
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
            out.append(buffer.data(), n);
        // pclose waits for plistutil to exit and closes the pipe; the tool's exit status is not
        // checked, so only the collected text matters.
        pclose(pipe);
    }
    return out;
}

TEST(CUserGuideManager, FlagsPersistInTheStatusFile) {
    TempDir dir;
    const auto file = dir / "userGuideStatus.plist";
    {
        // The first manager lives in an inner scope and is destroyed before the file is read back,
        // so the checks below pass whether it writes at setStatus or when it is destroyed.
        CUserGuideManager manager(file.string());
        // No file at start: one with an empty dictionary is made.
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(PropertyList::readDictionary(file.string()), Dictionary{});
        EXPECT_EQ(manager.statusForKey("DrawingView"), 0);
        EXPECT_TRUE(manager.setStatus(1, "DrawingView"));
        EXPECT_TRUE(manager.setStatus(1, "TableCharRT"));
        EXPECT_EQ(manager.statusForKey("DrawingView"), 1);
    }
    // The file is read by plistutil, not by the manager's own reader, so the test checks the
    // on-disk format as a separate tool sees it.
    const std::string xml = plistutilXml(file);
    EXPECT_NE(xml.find("<key>DrawingView</key>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<integer>1</integer>"), std::string::npos) << xml;
    // A fresh manager on the same path reads both stored keys back as 1, and a key that was never
    // set still reads 0.
    CUserGuideManager again(file.string());
    EXPECT_EQ(again.statusForKey("DrawingView"), 1);
    EXPECT_EQ(again.statusForKey("TableCharRT"), 1);
    EXPECT_EQ(again.statusForKey("HandWritingView"), 0);
}

TEST(CUserGuideManager, ACorruptStatusFileReadsEmptyUntilTheFirstStatusReplacesIt) {
    TempDir dir;
    const auto file = dir / "userGuideStatus.plist";
    // There are three unreadable contents: plain text, a plist whose root is an array rather than
    // a dictionary, and an empty file.
    for (const char* bad :
         {"not a plist", "<plist><array><integer>1</integer></array></plist>", ""}) {
        SCOPED_TRACE(bad);
        // The temporary ofstream truncates the file, writes, and closes at the end of the
        // statement, so the file is complete before the manager opens it.
        std::ofstream(file) << bad;
        CUserGuideManager manager(file.string());
        EXPECT_EQ(manager.statusForKey("photoBrowserViewController"), 0);
        // Only a missing file is made at start: the unreadable one is left as it is.
        std::ifstream in(file);
        // Reading the whole file back and finding the bad content unchanged shows the constructor
        // did not rewrite an existing file.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bad);
        manager.setStatus(1, "photoBrowserViewController");
        // A second manager reads 1, so the first setStatus replaced the unreadable content with a
        // readable dictionary.
        EXPECT_EQ(CUserGuideManager(file.string()).statusForKey("photoBrowserViewController"), 1);
    }
}

TEST(CUserGuideManager, TheSharedManagerLivesInTheDocumentsFolder) {
    CFileHelper::initPath();
    const auto file =
        std::filesystem::path(CFileHelper::getDocumentPath()) / "userGuideStatus.plist";
    // The file and the shared instance are removed first, so the static accessors start with no
    // file and no manager.
    std::filesystem::remove(file);
    CUserGuideManager::releaseUserGuideManager();
    // The static getter creates the shared manager when it is needed; with the file removed, any
    // key reads 0.
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("HandWritingViewDel"), 0);
    EXPECT_EQ(CUserGuideManager::userGuideManager()->userGuideStatusFilePath(), file.string());
    CUserGuideManager::setUserGuideStatus(1, "HandWritingViewDel");
    CUserGuideManager::releaseUserGuideManager();
    // Releasing the instance between the write and the read makes the next getter build a new
    // manager from the file, so the 1 comes from disk and not from memory.
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("HandWritingViewDel"), 1);
    // The test cleans up both the instance and the file so that later tests start with neither.
    CUserGuideManager::releaseUserGuideManager();
    std::filesystem::remove(file);
}

class RecordingGuideDelegate : public CUserGuideViewDelegate {
public:
    // setResponds marks HasClicked as answered only when answers is true, so the same class gives
    // the overlay either a delegate that handles clicks or one that does not.
    explicit RecordingGuideDelegate(bool answers) {
        if (answers) setResponds({CUserGuideViewDelegateOp::HasClicked});
    }
    void userGuideViewHasClicked(CUserGuideView&) override { ++clicks; }
    int clicks = 0;
};

class UserGuideTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Each test gets a fresh 320 × 480 key window; show() places an overlay into it, as the
        // superview checks below expect.
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    // noteFor builds an overlay with one circle unit and no delegate, and returns subview 1.
    // Subview 0 is the overlay's bgView. at() throws if that subview is missing, and the cast
    // gives null if it is another type; callers catch that with ASSERT_TRUE.
    std::shared_ptr<CUserGuideCircleNoteView> noteFor(CGRect target, std::string text) {
        auto overlay = CUserGuideView::userGuideViewWithUnits(
            {CUserGuideUnit::unitWithType(CUserGuideUnitCircle, target, std::move(text), nullptr)},
            {});
        // Keeping the overlay in the fixture keeps it alive after noteFor returns, so the returned
        // note still has its parent.
        overlays.push_back(overlay);
        return std::dynamic_pointer_cast<CUserGuideCircleNoteView>(overlay->subviews().at(1));
    }
    std::shared_ptr<UIWindow> window;
    std::vector<std::shared_ptr<CUserGuideView>> overlays;
};

TEST_F(UserGuideTest, TheArrowPointsAtTheTargetFromTheNote) {
    struct Case {
        const char* what;
        CGRect target;
        bool mid;
        CGPoint end, start;
    };
    // In the "mid" case the target spans x 130–190 around the window centre 160. The end is
    // (160+40, 140+5) = (200, 145), and the start lies 20 right and 40 below it. Each of the other
    // cases also places the start 20 across and 40 up or down from the end.
    const Case cases[] = {
        // Across the centre line: 40 right of its centre, 5 below its bottom edge.
        {"mid", CGRectMake(130, 100, 60, 40), true, {200, 145}, {220, 185}},
        // Wholly above the middle, on the left: from below, at its right edge.
        {"upper left", CGRectMake(20, 100, 60, 40), false, {80, 140}, {100, 180}},
        // Below the middle, on the right: from above, at its left edge.
        {"lower right", CGRectMake(220, 300, 60, 40), false, {220, 300}, {200, 260}},
        // Across the centre line below the middle: 5 above its top edge.
        {"mid low", CGRectMake(130, 300, 60, 40), true, {200, 295}, {220, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto note = noteFor(c.target, "");
        ASSERT_TRUE(note);
        EXPECT_EQ(note->isMidArrow, c.mid);
        EXPECT_EQ(note->arrowBodyEndPoint, c.end);
        EXPECT_EQ(note->arrowBodyStartPoint, c.start);
        // The direction flags are read from the case's start and end points, not from the note, so
        // the expected bends are checked independently of the view.
        const bool fromBelow = c.start.y > c.end.y;
        const bool fromRight = c.start.x > c.end.x;
        // Control point 1 is the midpoint pulled 5 toward the start's side and 10 toward the end.
        // For "upper left", start (100, 180) and end (80, 140) give midpoint (90, 160) and control
        // point (95, 150). The head end is (90, 139).
        const CGFloat mx = (c.start.x + c.end.x) / 2, my = (c.start.y + c.end.y) / 2;
        EXPECT_EQ(note->arrowBodyControlPoint1,
                  (CGPoint{fromRight ? mx + 5 : mx - 5, fromBelow ? my - 10 : my + 10}));
        EXPECT_EQ(note->arrowHeadEndPoint, (CGPoint{fromRight ? c.end.x + 10 : c.end.x - 10,
                                                    fromBelow ? c.end.y - 1 : c.end.y + 1}));
        // Without a note there is no label; ring and arrow draw themselves over a second.
        EXPECT_EQ(note->infoLable(), nullptr);
        ASSERT_TRUE(note->shapeLayer());
        // The path ends with the head: a line to the arrow's end, then to the head's end.
        const auto& elements = note->shapeLayer()->path()->elements();
        ASSERT_GE(elements.size(), 3u);
        EXPECT_EQ(elements[elements.size() - 2].points[0], c.end);
        EXPECT_EQ(elements.back().points[0], note->arrowHeadEndPoint);
        // A stroke-end animation registered under this key is what draws the ring and arrow over
        // time.
        EXPECT_NE(note->shapeLayer()->animationForKey("strokeEndAnimation"), nullptr);
    }
}

TEST_F(UserGuideTest, NotesAreHalfTheWidthAcrossTheCentreElseAThird) {
    const std::string text =
        "Tap here to add a new visit record for the selected store and its contact person";
    // The same long text on a target across the centre line and on a side target checks the two
    // width limits: above a third and at most half of 320 for the first, at most a third for the
    // second.
    auto mid = noteFor(CGRectMake(130, 100, 60, 40), text);
    auto side = noteFor(CGRectMake(20, 100, 60, 40), text);
    ASSERT_TRUE(mid->infoLable() && side->infoLable());
    const CGRect m = mid->infoLable()->frame(), s = side->infoLable()->frame();
    EXPECT_LE(m.size.width, 160);
    EXPECT_GT(m.size.width, 320.0 / 3);
    EXPECT_LE(s.size.width, 320.0 / 3);
    EXPECT_LE(s.size.height, 100);
    // Below the tail (which is below the arrow's end), at least 20 from the left edge.
    AnimationEngine::advance(1.6);
    EXPECT_EQ(side->infoLable()->frame().origin.y, 180 + 5);
    EXPECT_GE(side->infoLable()->frame().origin.x, 20);
    EXPECT_EQ(side->infoLable()->alpha(), 1);
}

TEST_F(UserGuideTest, TapsCountOnlyAfterASecondAndAHalf) {
    // The same timeline runs with a delegate that handles clicks and one that does not, and only
    // the outcome of the counted tap differs.
    for (bool delegateAnswers : {false, true}) {
        SCOPED_TRACE(delegateAnswers);
        auto delegate = std::make_shared<RecordingGuideDelegate>(delegateAnswers);
        auto overlay = CUserGuideView::userGuideViewWithUnits(
            {CUserGuideUnit::unitWithType(CUserGuideUnitText, CGRectMake(40, 200, 240, 80),
                                          "Swipe to see more", nullptr)},
            delegate);
        overlay->show();
        // A tap at 1.0 s after show() changes nothing: the overlay stays and no click is recorded.
        AnimationEngine::advance(1.0);
        HeadlessHost::tap({160, 400});
        AnimationEngine::advance(0.3);
        EXPECT_EQ(overlay->superview(), window.get());
        EXPECT_EQ(delegate->clicks, 0);
        AnimationEngine::advance(0.3);
        // This tap comes 1.6 s after show() and counts. A delegate that answers gets the click and
        // the overlay stays; otherwise the overlay removes itself from the window.
        HeadlessHost::tap({160, 400});
        AnimationEngine::advance(0.3);
        EXPECT_EQ(delegate->clicks, delegateAnswers ? 1 : 0);
        EXPECT_EQ(overlay->superview(), delegateAnswers ? window.get() : nullptr);
        overlay->removeFromSuperview();
    }
}

TEST_F(UserGuideTest, UnknownUnitsAndMissingContentAddNothingAndCrashNothing) {
    auto overlay = CUserGuideView::userGuideViewWithUnits(
        {CUserGuideUnit::unitWithType(3, CGRectMake(0, 0, 50, 50), "x", nullptr), nullptr}, {});
    ASSERT_EQ(overlay->subviews().size(), 1u);
    EXPECT_EQ(overlay->subviews()[0].get(), overlay->bgView());
    EXPECT_TRUE(overlay->bgView()->transparencyAreas().empty());
    auto empty = CUserGuideView::userGuideViewWithUnits(
        {CUserGuideUnit::unitWithType(CUserGuideUnitPicture, CGRectMake(0, 0, 50, 50), "", nullptr),
         CUserGuideUnit::unitWithType(CUserGuideUnitText, CGRectMake(0, 60, 50, 50), "", nullptr),
         CUserGuideUnit::unitWithType(CUserGuideUnitCircle, CGRectZero, "", nullptr)},
        {});
    // The three units with empty content still add one subview each beside bgView, and between
    // them they make exactly one transparent area.
    EXPECT_EQ(empty->subviews().size(), 4u);
    EXPECT_EQ(empty->bgView()->transparencyAreas().size(), 1u);
    empty->show();
    // Showing the overlay and rendering the window after 2 s checks that empty content survives
    // drawing as well as building.
    AnimationEngine::advance(2);
    EXPECT_TRUE(Snapshot::imageOfView(*window, 1));
    empty->removeFromSuperview();
}

TEST_F(UserGuideTest, SnapshotOfACoachMark) {
    auto screenView = std::make_shared<UIView>(window->bounds());
    screenView->setBackgroundColor(UIColor::colorWithRed(0.85, 0.92, 1.0, 1));
    // The orange button at (240, 30, 60, 30) sits inside the circle target (225, 20, 90, 50), so
    // its pixels show through the hole.
    auto button = std::make_shared<UIView>(CGRectMake(240, 30, 60, 30));
    button->setBackgroundColor(UIColor::colorWithRed(0.9, 0.5, 0.1, 1));
    screenView->addSubview(button);
    window->addSubview(screenView);
    auto overlay = CUserGuideView::userGuideViewWithUnits(
        {CUserGuideUnit::unitWithType(CUserGuideUnitCircle, CGRectMake(225, 20, 90, 50),
                                      "Add a visit", nullptr),
         CUserGuideUnit::unitWithType(CUserGuideUnitText, CGRectMake(40, 300, 240, 80),
                                      "Tap anywhere to continue", nullptr)},
        {});
    overlay->show();
    AnimationEngine::advance(2);
    // Saving at scale 1 makes pixel coordinates equal to points, so (270, 45) lies on the button
    // and (60, 200) lies on the dimmed screen.
    const std::string path = Snapshot::save(*window, "user_guide_coach_mark", 1);
    ASSERT_FALSE(path.empty());
    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The button shows undimmed through the hole; the rest of the screen is dimmed.
    EXPECT_GT(image->pixelAt(270, 45).red, 200);
    EXPECT_LT(image->pixelAt(60, 200).red, 150);
    overlay->removeFromSuperview();
    screenView->removeFromSuperview();
}

}  // namespace
