/*
 * Runs the image picker and the screens it shows. Which source types are available is kept in
 * process-wide bits shared by every picker. loadView builds either a camera screen, whose shutter
 * calls takePicture and whose preview steps through the device pictures, or a library grid of
 * DevicePictures::load() whose tap calls pickImage. pickImage and cancel report to the delegate
 * when it handles them, and otherwise dismiss the picker themselves. The screens' callbacks reach
 * the controller only through a weak reference.
 */
#include "UIImagePickerController.h"

#include <algorithm>
#include <atomic>

#include "CGContext.h"
#include "DevicePictures.h"
#include "StandInScreen.h"
#include "UIColor.h"
#include "UIGraphics.h"
#include "UIImageView.h"
#include "UIScreen.h"

namespace {
// A set bit marks a source type unavailable, so the zero start means every type is available. The
// bit index is the enum value, which must stay below the bit width of unsigned for the shift to be
// defined.
std::atomic<unsigned> g_unavailable{0};  // bits by source type
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
    // For example, a type of value 1 tests bit 2 (mask 0b10), and it is available while that bit
    // is clear.
    return (g_unavailable.load() & (1u << static_cast<unsigned>(type))) == 0;
}

void UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType type,
                                                     bool available) {
    const unsigned bit = 1u << static_cast<unsigned>(type);
    if (available) {
        // Each compound assignment on the atomic is one read-modify-write, so concurrent calls for
        // different types cannot lose each other's bits.
        g_unavailable &= ~bit;
    } else {
        g_unavailable |= bit;
    }
}

void UIImagePickerController::pickImage(std::shared_ptr<UIImage> image) {
    // The delegate is held weakly; locking gives a strong reference for the length of this call,
    // or null once the delegate is gone.
    auto delegate = m_delegate.lock();
    if (!delegate ||
        !delegate->responds(UIImagePickerControllerDelegateOp::DidFinishPickingMedia)) {
        // Nobody takes the picture: the picker goes by itself, never left on screen.
        if (presentingViewController()) dismissViewControllerAnimated(true);
        return;
    }
    // The media type is always set, but the original image only when one was given, so a null pick
    // reaches the delegate with the media type alone. On this path the delegate, not the picker,
    // decides the dismissal.
    Dictionary info;
    info.set(UIImagePickerControllerMediaType, Value("public.image"));
    if (image) info.set(UIImagePickerControllerOriginalImage, Value(std::move(image)));
    delegate->imagePickerController(*this, info);
}

void UIImagePickerController::cancel() {
    // A second cancel during dismissal would tell the delegate twice or dismiss again, so it is
    // ignored.
    if (isBeingDismissed()) return;
    auto delegate = m_delegate.lock();
    // A delegate that handles cancelling also owns the dismissal; only without one does the picker
    // dismiss itself, and only if something presented it.
    if (delegate && delegate->responds(UIImagePickerControllerDelegateOp::DidCancel)) {
        delegate->imagePickerControllerDidCancel(*this);
    } else if (presentingViewController()) {
        dismissViewControllerAnimated(true);
    }
}

// --- The stand-in screens ----------------------------------------------------------------

namespace {

// The camera: the preview of the picture the shutter takes, under viewfinder marks; below,
// 取消 and the round shutter.
class CameraView : public UIView {
public:
    static constexpr CGFloat kControlsHeight = 110;
    static constexpr CGFloat kShutterSize = 70;

    CameraView(std::function<void()> shoot, std::function<void()> cancel) {
        setBackgroundColor(UIColor::blackColor());
        m_preview = std::make_shared<UIImageView>();
        m_preview->setContentMode(UIViewContentMode::ScaleAspectFit);
        m_preview->setClipsToBounds(true);
        m_preview->setAccessibilityLabel("取景");
        addSubview(m_preview);
        m_finder = std::make_shared<FinderMarks>();
        addSubview(m_finder);
        m_caption =
            StandInScreen::label("", 12, UIColor::colorWithWhite(1, 0.8), NSTextAlignment::Center);
        addSubview(m_caption);
        m_controls = std::make_shared<UIView>();
        m_controls->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
        addSubview(m_controls);
        m_cancel = StandInScreen::button("取消", std::move(cancel));
        m_controls->addSubview(m_cancel);
        m_shutter = UIButton::buttonWithType(UIButtonType::Custom);
        m_shutter->setAccessibilityLabel("拍照");
        m_shutter->setBackgroundColor(UIColor::whiteColor());
        m_shutter->layer()->setCornerRadius(kShutterSize / 2);
        m_shutter->layer()->setBorderWidth(6);
        m_shutter->layer()->setBorderColor(CGColor{0.55, 0.55, 0.55, 1});
        // The action closure keeps its own copy of shoot, and a null shoot makes the shutter do
        // nothing.
        m_shutter->addTarget(m_shutter.get(),
                             {"shutter",
                              [shoot](UIControl&, UIEvent*) {
                                  if (shoot) shoot();
                              }},
                             UIControlEventTouchUpInside);
        m_controls->addSubview(m_shutter);
    }
    std::string className() const override { return "UIImagePickerCameraView"; }

    void showPreview(std::shared_ptr<UIImage> picture, const std::string& caption) {
        m_preview->setImage(std::move(picture));
        m_caption->setText(caption);
    }
    UIButton& shutter() const { return *m_shutter; }

    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        // The preview takes everything above the fixed controls strip, clamped at zero for short
        // views. For example, at a height of 667 the preview is 557 points tall, the caption sits
        // at y 533 and the controls span 557 to 667.
        const CGFloat previewHeight = std::max<CGFloat>(0, size.height - kControlsHeight);
        m_preview->setFrame(CGRectMake(0, 0, size.width, previewHeight));
        m_finder->setFrame(CGRectInset(m_preview->frame(), 16, 16));
        m_caption->setFrame(CGRectMake(0, previewHeight - 24, size.width, 20));
        m_controls->setFrame(CGRectMake(0, previewHeight, size.width, kControlsHeight));
        m_cancel->setFrame(CGRectMake(8, (kControlsHeight - 44) / 2, 72, 44));
        // This centres the shutter in the strip: a width of 375 gives x 152.5, and y is (110 − 70)
        // / 2 = 20.
        m_shutter->setFrame(CGRectMake((size.width - kShutterSize) / 2,
                                       (kControlsHeight - kShutterSize) / 2, kShutterSize,
                                       kShutterSize));
    }

private:
    // Corner marks and a centre cross over the preview.
    class FinderMarks : public UIView {
    public:
        FinderMarks() {
            setBackgroundColor(UIColor::clearColor());
            setOpaque(false);
            setUserInteractionEnabled(false);
        }
        void drawRect(CGRect) override {
            CGContext* cg = UIGraphicsGetCurrentContext();
            if (!cg) return;
            const CGRect b = bounds();
            // Each corner mark has arms l = 22 points long. The marks are drawn 1 point in from
            // the bounds so that the 2-point stroke is not half clipped at the edge.
            const CGFloat l = 22, x0 = 1, y0 = 1, x1 = b.size.width - 1, y1 = b.size.height - 1;
            cg->setStrokeColor({1, 1, 1, 0.85});
            cg->setLineWidth(2);
            // The points are taken in pairs, one segment per pair: 16 points give 8 segments, two
            // arms at each corner.
            cg->strokeLineSegments({{x0, y0},
                                    {x0 + l, y0},
                                    {x0, y0},
                                    {x0, y0 + l},
                                    {x1, y0},
                                    {x1 - l, y0},
                                    {x1, y0},
                                    {x1, y0 + l},
                                    {x0, y1},
                                    {x0 + l, y1},
                                    {x0, y1},
                                    {x0, y1 - l},
                                    {x1, y1},
                                    {x1 - l, y1},
                                    {x1, y1},
                                    {x1, y1 - l}});
            const CGFloat cx = b.size.width / 2, cy = b.size.height / 2;
            cg->setLineWidth(1);
            cg->strokeLineSegments({{cx - 12, cy}, {cx + 12, cy}, {cx, cy - 12}, {cx, cy + 12}});
        }
    };

    std::shared_ptr<UIImageView> m_preview;
    std::shared_ptr<FinderMarks> m_finder;
    std::shared_ptr<UILabel> m_caption;
    std::shared_ptr<UIView> m_controls;
    std::shared_ptr<UIButton> m_cancel;
    std::shared_ptr<UIButton> m_shutter;
};

// The library: the folder's pictures; a tap picks one.
class LibraryView : public UIView {
public:
    LibraryView(std::vector<std::shared_ptr<UIImage>> pictures,
                std::function<void(std::shared_ptr<UIImage>)> pick, std::function<void()> cancel) {
        setBackgroundColor(UIColor::blackColor());
        m_bar = std::make_shared<StandInScreen::Bar>("照片");
        m_bar->setRightButton(StandInScreen::button("取消", std::move(cancel)));
        addSubview(m_bar);
        m_grid = std::make_shared<StandInScreen::PictureGrid>(pictures, 4);
        // The closure keeps its own copy of the pictures, so an index maps into the same list the
        // grid shows. An index past its end is ignored.
        m_grid->onPick = [pictures, pick](size_t index) {
            if (pick && index < pictures.size()) pick(pictures[index]);
        };
        addSubview(m_grid);
        // The label exists only for an empty folder, which is why layoutSubviews checks it for
        // null.
        if (pictures.empty()) {
            m_empty = StandInScreen::label("没有照片", 16, UIColor::lightGrayColor(),
                                           NSTextAlignment::Center);
            addSubview(m_empty);
        }
    }
    std::string className() const override { return "UIImagePickerLibraryView"; }
    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        m_bar->setFrame(CGRectMake(0, 0, size.width, StandInScreen::kBarHeight));
        m_grid->setFrame(CGRectMake(0, StandInScreen::kBarHeight, size.width,
                                    std::max<CGFloat>(0, size.height - StandInScreen::kBarHeight)));
        if (m_empty) m_empty->setFrame(CGRectMake(0, size.height / 2 - 20, size.width, 40));
    }

private:
    std::shared_ptr<StandInScreen::Bar> m_bar;
    std::shared_ptr<StandInScreen::PictureGrid> m_grid;
    std::shared_ptr<UILabel> m_empty;
};

// The next picture and what the preview says of it.
void showNextPicture(CameraView& camera) {
    std::string name;
    // An empty name counts as no picture, and the caption then names the folder as holding none.
    auto picture = DevicePictures::nextPicture(&name);
    camera.showPreview(std::move(picture),
                       name.empty() ? "测试卡：" + DevicePictures::folder() + " 中没有照片" : name);
}

}  // namespace

void UIImagePickerController::loadView() {
    // The view's callbacks hold only this weak reference, so they do not keep the controller
    // alive; each one locks it and does nothing once it is gone.
    std::weak_ptr<Object> weak = weak_from_this();
    // The static cast relies on this object being the picker itself, since the reference comes
    // from weak_from_this.
    auto self = [weak] { return std::static_pointer_cast<UIImagePickerController>(weak.lock()); };
    auto cancel = [self] {
        if (auto picker = self()) picker->cancel();
    };
    // Only the camera source gets the camera screen; every other source type gets the library.
    if (m_sourceType == UIImagePickerControllerSourceType::Camera) {
        auto camera = std::make_shared<CameraView>(
            [self] {
                if (auto picker = self()) picker->takePicture();
            },
            cancel);
        camera->setFrame(UIScreen::mainScreen()->bounds());
        showNextPicture(*camera);
        setView(camera);
        return;
    }
    auto library = std::make_shared<LibraryView>(
        DevicePictures::load(),
        [self](std::shared_ptr<UIImage> picture) {
            if (auto picker = self()) picker->pickImage(std::move(picture));
        },
        cancel);
    library->setFrame(UIScreen::mainScreen()->bounds());
    setView(library);
}

bool UIImagePickerController::takePicture() {
    // A picker on its way out takes nothing more.
    if (isBeingDismissed()) return false;
    // The preview moves on to the next picture only when a picture was taken. The isViewLoaded
    // check keeps view() from being reached before the view exists.
    const bool taken = DevicePictures::takePicture(*this);
    if (taken && isViewLoaded()) {
        // The cast is null when the view is not a camera screen, such as a library picker, and the
        // preview is then left alone.
        if (auto camera = std::dynamic_pointer_cast<CameraView>(view())) showNextPicture(*camera);
    }
    return taken;
}

UIButton* UIImagePickerController::shutterButton() {
    // A non-camera picker, or a view that is not the camera screen, has no shutter and gives null.
    if (m_sourceType != UIImagePickerControllerSourceType::Camera) return nullptr;
    auto camera = std::dynamic_pointer_cast<CameraView>(view());
    return camera ? &camera->shutter() : nullptr;
}
