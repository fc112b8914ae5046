// A photo taken in a form waits in the home's own "tmp" (its owner's only) until it is sent,
// whatever temporary folder the environment names for other programs, and clearing the local
// data from the more menu removes it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "CContext.h"
#include "CFileHelper.h"
#include "CMoreViewController.h"
#include "COperationQueueShell.h"
#include "CTakePhotoRT.h"
#include "DevicePictures.h"
#include "FileManager.h"
#include "FormControlsTestSupport.h"
#include "TestSupport.h"
#include "UIAlertView.h"
#include "UIGraphics.h"
#include "UIImagePickerController.h"

namespace fs = std::filesystem;

namespace {

using namespace formctrl;

// Draws a 64×48 solid-colour image at scale 1 and encodes it as JPEG at quality 0.9. The image
// context is ended before encoding, so no drawing context outlives the call.
Data temporaryPhotoJpeg() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(64, 48), true, 1);
    UIColorExtend::colorWithHex(0x2E86C1)->setFill();
    UIRectFill(CGRectMake(0, 0, 64, 48));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return encodeJPEG(*image->cgImage(), 0.9);
}

// Gives the permission bits of a path with the file-type bits masked off by 07777, so a directory
// of mode 040700 gives 0700. A failed stat gives -1, so a missing folder fails the 0700
// expectation instead of matching it.
int temporaryPhotoMode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Each test gets a logged-in context, a root view controller to present the camera from, and a
// picture folder holding one JPEG, which the photo source is pointed at.
class TemporaryPhotoClearingTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        CFileHelper::initPath();
        CContext::initContext();
        CContext::GetContext()->setM_nUsernumber(5201001);
        CContext::GetContext()->setM_szUsernumber("5201001");
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        // The lambda turns the encoded Data into a string so the binary stream writes it as 1.jpg
        // in the picture folder.
        std::ofstream(pictures / "1.jpg", std::ios::binary) << [] {
            const Data jpeg = temporaryPhotoJpeg();
            return std::string(jpeg.begin(), jpeg.end());
        }();
        DevicePictures::setFolder(pictures.str());
        UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                        true);
        CMoreViewController::setHooks({});
    }
    // Open alerts are answered with button 0 and a presented camera is dismissed before the clock
    // settles, so queued work finishes before the page, menu and holder are released. The root
    // leaves the window before it is reset, and the picture folder is unset again.
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::answerVisibleAlert(0, 0);
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
        settleClock(1);
        page.reset();
        menu.reset();
        holder.reset();
        window->setRootViewController(nullptr);
        root.reset();
        DevicePictures::setFolder("");
        CContext::releaseContext();
        FormControlsTest::TearDown();
    }

    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<CRichText> page;
    std::shared_ptr<CViewBaseViewController> holder;
    std::shared_ptr<CMoreViewController> menu;
    TempDir pictures;
};

TEST_F(TemporaryPhotoClearingTest, APhotoWaitsUnderTheHomeAndClearingRemovesIt) {
    // The test driver names a temporary folder for every test; the program's own start sets
    // it to the home's, and without it the home's is the one.
    EnvironmentScope noTemporaryFolder("TMPDIR", std::nullopt);
    // The expected folder is built from the home directory alone, since the scope above has
    // removed TMPDIR for this test.
    const fs::path tmp = fs::path(FileManager::homeDirectory()) / "tmp";

    page = show(
        "<f t=\"拍照\"><cp i=\"photo\" k=\"photo\" c=\"门头照片\" vi=\"1\" num=\"3\" "
        "tm=\"1\"/></f>");
    auto control = ctrl<CTakePhotoRT>(*page, "photo");
    ASSERT_TRUE(control);
    // Pressing the take-photo button presents the camera once half a second of clock has passed.
    // The picker is then found as the root's presented controller.
    control->takePhotoViewDidClickTakePhotoBtn(*control->m_takePhotoView());
    settleClock(0.5);
    auto* camera = dynamic_cast<UIImagePickerController*>(root->presentedViewController().get());
    ASSERT_TRUE(camera);
    ASSERT_TRUE(DevicePictures::takePicture(*camera));
    // Both conditions are awaited, for up to 30 s: the photo counted in the attachment and the
    // camera gone. Waiting on the count alone could go on while the picker is still presented.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return control->m_att()->photoCount() == 1 && !root->presentedViewController(); },
        30));
    settleClock(1);
    const auto photo = control->m_att()->photoAtIndex(0);
    ASSERT_TRUE(photo && photo->m_szPath());
    const fs::path path = *photo->m_szPath();
    EXPECT_EQ(path.parent_path(), tmp);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(temporaryPhotoMode(tmp), 0700) << "the folder is its owner's only";

    // 清除本地数据 in the more menu, answered 是.
    holder = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
    // Loading the holder's view before adding the menu, then laying the menu out, gives the table
    // its rows, so the clear-data row can be found.
    holder->view();
    menu = std::make_shared<CMoreViewController>(CGRectMake(0, 0, 320, 431), nullptr);
    holder->addViewController(menu);
    menu->view()->layoutIfNeeded();
    auto row = menu->indexPathForItemType(CMoreViewController::kClearData);
    ASSERT_TRUE(row);
    menu->commonTableViewDidSelectRowAtIndexPath(*menu->groupTableView(), *row);
    RunLoop::main().runPending();
    auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // Button index 1 confirms. Clearing runs on the operation queue, so external work is let
    // through until that queue holds no operations.
    alerts[0]->tapButtonAtIndex(1);
    {
        ExternalWork clearing;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [] { return COperationQueueShell::operationQueue()->operationCount() == 0; }, 30));
    }
    settleClock(2);
    // The photo taken earlier is gone once clearing finished and two seconds of clock have
    // settled.
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
