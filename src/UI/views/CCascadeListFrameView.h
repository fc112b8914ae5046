#pragma once
// The drill-down chooser of a choice tree: a framed panel with the title bar on top, one
// list per opened level sliding in from the right, and, when several leaves may be chosen,
// a confirm bar "确定" at the bottom. Tapping a branch opens its level; tapping a leaf
// chooses it by the tree's operate type; the back button or a right swipe leaves a level;
// pulling a list down uncovers a search field that filters the current level by title.
// The owner reads the chosen nodes back from the tree.

#include <memory>
#include <vector>

#include "CCascadeData.h"
#include "CCascadeListView.h"
#include "CCascadeNavView.h"
#include "CCustomSearchBar.h"
#include "UIButton.h"
#include "UIGestureRecognizer.h"
#include "UIImageView.h"
#include "UIView.h"

class CCascadeListFrameView;

// Both required.
class CCascadeListFrameViewDelegate {
public:
    virtual ~CCascadeListFrameViewDelegate() = default;
    // The choice is complete: "确定" was tapped, or a single-choice leaf was (also when
    // the tap took the choice back).
    virtual void cascadeListFrameViewConfirmBtnClicked(CCascadeListFrameView& frame) = 0;
    virtual void cascadeListFrameViewCloseBtnClicked(CCascadeListFrameView& frame) = 0;
};

class CCascadeListFrameView : public UIView,
                              public CCascadeNavViewDelegate,
                              public CCascadeListViewDelegate,
                              public CCustomSearchBarDelegate {
public:
    using Node = std::shared_ptr<CCascadeSelectorCellData>;

    static constexpr CGFloat kConfirmBarHeight = 40;
    static constexpr double kSlideDuration = 0.3;
    // How far the level below moves left under a level that opens.
    static constexpr CGFloat kUnderlyingShift = 60;

    // Shows the root's children as the first level. For a single-choice tree the first
    // selected node (in pre-order) is the current choice.
    CCascadeListFrameView(CGRect frame, std::shared_ptr<CCascadeData> data);
    ~CCascadeListFrameView() override;

    std::string className() const override { return "CCascadeListFrameView"; }
    void didMoveToSuperview() override;

    // Opens the node's level on top.
    void pushWithData(const Node& data, bool animated);
    // Leaves the top level; the first level is never left. The title bar is not changed.
    void popListViewAnimated(bool animated);
    // Hides the search field (when shown) and shows the searched level whole again.
    void hideSearchBar();
    // Opens the tree at the node: leaves levels until its nearest open ancestor is on top,
    // opens the levels down to it and scrolls it to the middle. Nothing for a node that is
    // not in the tree.
    void setDataVisible(const Node& data, bool animated);

    // The confirm bar's action.
    void completeBtnClecked();
    // The right swipe's action: leaves the top level without asking anyone.
    void backSwipeGestureTrigger();

    // --- As the title bar's delegate ----------------------------------------------------
    bool cascadeNavViewWillPopupTitleAtIndex(CCascadeNavView& bar, unsigned index) override;
    void cascadeNavViewDidPopupTitleAtIndex(CCascadeNavView& bar, unsigned index) override;
    void cascadeNavViewCloseBtnClicked(CCascadeNavView& bar) override;
    // --- As the lists' delegate ---------------------------------------------------------
    void cascadeListViewDidClickCellForData(CCascadeListView& list, CCascadeListCell& cell,
                                            const Node& data) override;
    void cascadeListViewDidScrollToOffset(CCascadeListView& list, CGPoint offset) override;
    void cascadeListViewDidEndDragAtOffset(CCascadeListView& list, CGPoint offset) override;
    // --- As the search field's delegate -------------------------------------------------
    void searchBarTextDidChange(CCustomSearchBar& bar, const std::string& text) override;
    bool searchBarSearchButtonClicked(CCustomSearchBar& bar) override;

    const std::shared_ptr<CCascadeNavView>& navView() const { return _navView; }
    const std::shared_ptr<UIView>& contentView() const { return _contentView; }
    const std::shared_ptr<UIView>& completeView() const { return _completeView; }
    const std::shared_ptr<UIButton>& completeButton() const { return m_completeButton; }
    // The current choice of a single-choice tree; none when there is none.
    Node curSelData() const { return _curSelData.lock(); }
    const std::shared_ptr<CCascadeData>& data() const { return m_data; }
    const std::vector<Node>& dataStack() const { return m_dataStack; }
    const std::vector<std::shared_ptr<CCascadeListView>>& arListViews() const {
        return m_arListViews;
    }
    // The list of the open level; none for an empty tree.
    std::shared_ptr<CCascadeListView> topListView() const;

    const std::weak_ptr<CCascadeListFrameViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CCascadeListFrameViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

private:
    // The insets every list gets: below the title bar, above the confirm bar when shown.
    UIEdgeInsets listInsets() const;
    // Leaves the top level together with its title, as the back button does.
    void leaveLevel(bool animated);
    bool stackContains(const Node& node) const;
    // Makes the frame the delegate of its parts once it is held by a shared pointer.
    void connect();
    std::weak_ptr<CCascadeListFrameView> weakSelf();

    std::shared_ptr<CCascadeNavView> _navView;
    std::shared_ptr<UIView> _contentView;
    std::shared_ptr<UIView> _completeView;
    std::weak_ptr<CCascadeSelectorCellData> _curSelData;
    std::weak_ptr<CCascadeListFrameViewDelegate> m_delegate;
    std::shared_ptr<CCascadeData> m_data;
    std::vector<Node> m_dataStack;
    std::vector<std::shared_ptr<CCascadeListView>> m_arListViews;
    std::shared_ptr<UIImageView> m_backgroundImageView;
    std::shared_ptr<UIButton> m_completeButton;
    std::shared_ptr<UISwipeGestureRecognizer> m_backSwipe;
    bool m_connected = false;
};
