#pragma once
// The title bar of the drill-down chooser, 40 points high: the path of opened levels as
// two labels, the current level's title in black and, at its left, the previous level's
// title in blue which, with a back arrow, is the back button; a close button at the
// right. Titles slide sideways as levels open and close. Pulled to 80 points, the bar
// uncovers a search field below the titles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CCustomSearchBar.h"
#include "OptionalMethods.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

class CCascadeNavView;

// Which title a label shows.
enum CascadeTitleLabelType : int {
    // The current level's title, black.
    CascadeTitleLabelTypeCurrent = 0,
    // Any other value: the previous level's title, blue.
    CascadeTitleLabelTypePrevious = 1,
};

enum class CCascadeNavViewDelegateOp {
    WillPopupTitleAtIndex,
    DidPopupTitleAtIndex,
    CloseBtnClicked,
};

// Every operation is optional (declare the ones answered with setResponds), except that the
// close button's message is sent to any delegate.
class CCascadeNavViewDelegate : public OptionalMethods<CCascadeNavViewDelegateOp> {
public:
    // Asked when the back button is tapped, with the index of the last title; false keeps
    // the path.
    virtual bool cascadeNavViewWillPopupTitleAtIndex(CCascadeNavView& /*bar*/, unsigned /*index*/) {
        return true;
    }
    // After the back button popped the last title, with the same index (the new count).
    virtual void cascadeNavViewDidPopupTitleAtIndex(CCascadeNavView& /*bar*/, unsigned /*index*/) {}
    virtual void cascadeNavViewCloseBtnClicked(CCascadeNavView& /*bar*/) {}
};

class CCascadeNavView : public UIView {
public:
    static constexpr CGFloat kBarHeight = 40;
    static constexpr CGFloat kSearchBarShownHeight = 80;
    static constexpr CGFloat kTitleFontSize = 16;
    static constexpr uint32_t kPreviousTitleColor = 0x4A99D3;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kSearchBarDuration = 0.25;

    explicit CCascadeNavView(CGRect frame = CGRect{});
    ~CCascadeNavView() override;

    std::string className() const override { return "CCascadeNavView"; }

    // A label of the type with the text, sized to the text, added to the title area.
    std::shared_ptr<UILabel> lableWithType(int type, const std::string& text);
    // Where a label of the type stands when the current title is `title` and the previous
    // one `prevTitle` (empty: none). The previous title keeps at least a third of the
    // title area; the current one is centred unless that would run into the previous one.
    CGRect frameForTitleType(int type, const std::string& title, const std::string& prevTitle);

    // Opens a level: the new title slides in from the right and the current one becomes the
    // previous one. From the second title on the back button shows.
    void pushTitle(const std::string& title, bool animated);
    // Closes the last level: nothing with fewer than two titles.
    void popTitleAnimated(bool animated);

    bool isSearchBarVisible() const { return m_searchBarVisible; }
    // Stores the flag only.
    void setSearchBarVisible(bool visible);
    // Showing makes the bar 80 high; hiding ends the field's editing and makes it 40 high.
    void setSearchBarVisible(bool visible, bool animated);

    // The back button's action: asks the delegate, pops, tells it.
    void popBtnClicked();
    void closeBtnClicked();

    const std::vector<std::string>& titles() const { return _titles; }
    const std::shared_ptr<UIView>& contentView() const { return _contentView; }
    const std::shared_ptr<UILabel>& titleLable() const { return _titleLable; }
    const std::shared_ptr<UILabel>& popTitleLable() const { return _popTitleLable; }
    const std::shared_ptr<UIImageView>& popImageView() const { return _popImageView; }
    const std::shared_ptr<UIButton>& popBtn() const { return _popBtn; }
    const std::shared_ptr<UIImageView>& closeImageView() const { return _closeImageView; }
    const std::shared_ptr<UIButton>& closeBtn() const { return _closeBtn; }
    const std::shared_ptr<CCustomSearchBar>& searchBar() const { return m_searchBar; }

    const std::weak_ptr<CCascadeNavViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CCascadeNavViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

private:
    void showBackButton(const UILabel& previous);
    void hideBackButton();

    std::shared_ptr<UIView> _contentView;
    std::vector<std::string> _titles;
    std::shared_ptr<UILabel> _titleLable;
    std::shared_ptr<UILabel> _popTitleLable;
    std::shared_ptr<UIImageView> _popImageView;
    std::shared_ptr<UIButton> _popBtn;
    std::shared_ptr<UIImageView> _closeImageView;
    std::shared_ptr<UIButton> _closeBtn;
    bool m_searchBarVisible = false;
    std::weak_ptr<CCascadeNavViewDelegate> m_delegate;
    std::shared_ptr<CCustomSearchBar> m_searchBar;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_searchContainer;
};
