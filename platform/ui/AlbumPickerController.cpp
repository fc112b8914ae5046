/*
 * Lets the user pick up to a maximum count of images from one album list kept for the whole
 * process, and reports the choice to a weakly held delegate. Each controller takes its list on
 * first use: the album set through setAlbumImages, or DevicePictures::load when that is empty.
 * After that, later album changes do not reach that controller. loadView builds an AlbumView that
 * holds a selectable grid and a bottom bar. Its done button feeds the grid's selection into
 * choose, and its cancel button calls cancel. With no delegate that answers, the picker dismisses
 * itself when it was presented.
 */
#include "AlbumPickerController.h"

#include <algorithm>
#include <mutex>

#include "DevicePictures.h"
#include "StandInScreen.h"
#include "UIColor.h"
#include "UIScreen.h"

namespace {

// One album for the whole process; the mutex orders every set and copy of the list.
struct Album {
    std::mutex mutex;
    std::vector<std::shared_ptr<UIImage>> images;
};

// A function-local static, built on first use and shared by every picker.
Album& album() {
    static Album a;
    return a;
}

}  // namespace

void AlbumPickerController::setAlbumImages(std::vector<std::shared_ptr<UIImage>> images) {
    std::lock_guard lock(album().mutex);
    album().images = std::move(images);
}

// Returns a copy made under the lock, so callers hold no reference into the shared list.
std::vector<std::shared_ptr<UIImage>> AlbumPickerController::albumImages() {
    std::lock_guard lock(album().mutex);
    return album().images;
}

// Keeps the order of indexes and drops duplicates and out-of-range entries. With 5 images, a
// maximum of 3 and indexes {3,1,3,9}, it yields images 3 and 1. A maximum of 0 or less yields
// nothing.
void AlbumPickerController::choose(const std::vector<size_t>& indexes) {
    const auto images = this->images();
    std::vector<std::shared_ptr<UIImage>> chosen;
    std::vector<size_t> seen;
    for (size_t i : indexes) {
        if (static_cast<int>(chosen.size()) >= m_maximumCount) break;
        if (i >= images.size() || std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
        seen.push_back(i);
        chosen.push_back(images[i]);
    }
    // A delegate that is gone, or that does not handle the operation, counts as nobody listening.
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(AlbumPickerDelegateOp::DidFinishPicking)) {
        delegate->albumPickerDidFinishPicking(*this, chosen);
    } else if (presentingViewController()) {
        // Nobody hears the choice: the picker goes by itself, never left on screen.
        dismissViewControllerAnimated(true);
    }
}

void AlbumPickerController::cancel() {
    // A cancel during dismissal is dropped, so it is never reported twice.
    if (isBeingDismissed()) return;
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(AlbumPickerDelegateOp::DidCancel)) {
        delegate->albumPickerDidCancel(*this);
    } else if (presentingViewController()) {
        dismissViewControllerAnimated(true);
    }
}

// The first call fixes the list for this controller's lifetime, so indexes from the grid keep
// pointing at the same images.
const std::vector<std::shared_ptr<UIImage>>& AlbumPickerController::images() {
    if (!m_imagesFixed) {
        m_imagesFixed = true;
        m_images = albumImages();
        if (m_images.empty()) m_images = DevicePictures::load();
    }
    return m_images;
}

// --- The screen --------------------------------------------------------------------------

namespace {

class AlbumView : public UIView {
public:
    static constexpr CGFloat kBottomHeight = 48;

    AlbumView(std::vector<std::shared_ptr<UIImage>> pictures, int columns, int maximum,
              std::function<void()> done, std::function<void()> cancel)
        : m_maximum(maximum) {
        setBackgroundColor(UIColor::blackColor());
        m_bar = std::make_shared<StandInScreen::Bar>("相册");
        m_bar->setRightButton(StandInScreen::button("取消", std::move(cancel)));
        addSubview(m_bar);
        m_grid = std::make_shared<StandInScreen::PictureGrid>(pictures, columns);
        m_grid->setMaximum(maximum);
        // The count line is redrawn on each selection change. After a refused tap it also shows
        // the limit note.
        m_grid->onChange = [this] { refresh(false); };
        m_grid->onRefused = [this] { refresh(true); };
        addSubview(m_grid);
        // The empty-album label exists only when there are no pictures; layoutSubviews checks for
        // it.
        if (pictures.empty()) {
            m_empty = StandInScreen::label("相册中没有照片", 16, UIColor::lightGrayColor(),
                                           NSTextAlignment::Center);
            addSubview(m_empty);
        }
        m_bottom = std::make_shared<UIView>();
        m_bottom->setBackgroundColor(UIColor::colorWithRed(0.12, 0.12, 0.14, 0.94));
        addSubview(m_bottom);
        m_count = StandInScreen::label("", 14, UIColor::whiteColor());
        m_count->setAccessibilityLabel("已选数量");
        m_bottom->addSubview(m_count);
        m_done = StandInScreen::button("完成", std::move(done), true);
        m_done->setBackgroundColor(UIColor::colorWithRed(0.1, 0.5, 1, 1));
        m_done->layer()->setCornerRadius(4);
        m_bottom->addSubview(m_done);
        // The first refresh shows 0 chosen and leaves done disabled.
        refresh(false);
    }
    std::string className() const override { return "AlbumPickerView"; }
    const StandInScreen::PictureGrid& grid() const { return *m_grid; }

    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        const CGFloat bar = StandInScreen::kBarHeight;
        m_bar->setFrame(CGRectMake(0, 0, size.width, bar));
        m_grid->setFrame(CGRectMake(0, bar, size.width,
                                    std::max<CGFloat>(0, size.height - bar - kBottomHeight)));
        if (m_empty) m_empty->setFrame(CGRectMake(0, size.height / 2 - 20, size.width, 40));
        m_bottom->setFrame(CGRectMake(0, size.height - kBottomHeight, size.width, kBottomHeight));
        m_count->setFrame(CGRectMake(12, 0, size.width - 110, kBottomHeight));
        // The done button is 78 wide with a 10-point right margin, inset 8 from the top and bottom
        // of the bar.
        m_done->setFrame(CGRectMake(size.width - 88, 8, 78, kBottomHeight - 16));
    }

private:
    void refresh(bool refused) {
        const size_t chosen = m_grid->selection().size();
        // A negative maximum is shown as 0; for example, 2 chosen of 3 reads "2/3".
        std::string text =
            "已选 " + std::to_string(chosen) + "/" + std::to_string(std::max(0, m_maximum));
        if (refused)
            text += m_maximum > 0 ? "，最多 " + std::to_string(m_maximum) + " 张" : "，不能再选";
        m_count->setText(text);
        // Done works only with at least one image chosen.
        m_done->setEnabled(chosen > 0);
        m_done->setAlpha(chosen > 0 ? 1 : 0.5);
    }

    int m_maximum;
    std::shared_ptr<StandInScreen::Bar> m_bar;
    std::shared_ptr<StandInScreen::PictureGrid> m_grid;
    std::shared_ptr<UILabel> m_empty;
    std::shared_ptr<UIView> m_bottom;
    std::shared_ptr<UILabel> m_count;
    std::shared_ptr<UIButton> m_done;
};

}  // namespace

void AlbumPickerController::loadView() {
    // The closures capture the controller weakly, because the controller holds the view that owns
    // these buttons.
    std::weak_ptr<Object> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<AlbumPickerController>(weak.lock()); };
    auto view = std::make_shared<AlbumView>(
        images(), m_columns, m_maximumCount,
        [self] {
            // Done during dismissal is ignored, like cancel.
            if (auto picker = self(); picker && !picker->isBeingDismissed())
                picker->choose(picker->selection());
        },
        [self] {
            if (auto picker = self()) picker->cancel();
        });
    view->setFrame(UIScreen::mainScreen()->bounds());
    setView(view);
}

std::vector<size_t> AlbumPickerController::selection() const {
    // There is nothing chosen before the view loads; the cast also returns empty when the view is
    // not an AlbumView.
    if (!isViewLoaded()) return {};
    auto* album = dynamic_cast<AlbumView*>(const_cast<AlbumPickerController*>(this)->view().get());
    return album ? album->grid().selection() : std::vector<size_t>{};
}

UIView* AlbumPickerController::tileAtIndex(size_t index) {
    auto* album = dynamic_cast<AlbumView*>(view().get());
    return album ? album->grid().tile(index) : nullptr;
}
