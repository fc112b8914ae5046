#pragma once
// The cascade selector of a form page: its caption beside a wrapped text of the chosen leaves.
// Tapping the text opens the tree: a popup menu for a flat single-choice list, otherwise the
// drill-down list in a drop view. A longer text grows the control and tells the parent.

#include <memory>
#include <optional>
#include <string>

#include "CCascadeData.h"
#include "CCascadeListFrameView.h"
#include "CCascadeSelectorRTAtt.h"
#include "CCascadeSelectorRTDelegate.h"
#include "CDropViewController.h"
#include "CPopupView.h"
#include "CRichTextUnitCtrl.h"
#include "CStaticTextLabel.h"

class CCascadeSelectorRT : public CRichTextUnitCtrl,
                           public CStaticTextLabelDelegate,
                           public CCascadeListFrameViewDelegate,
                           public CPopupMenuViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 40;
    static constexpr uint32_t kPlaceholderColor = 0x72767D;
    static constexpr const char* kChooseText = "---请选择---";
    static constexpr const char* kEmptyText = "---空数据---";

    CCascadeSelectorRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                       std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CCascadeSelectorRT"; }
    void didCreate() override;

    std::shared_ptr<CCascadeSelectorRTAtt> att() const;
    const std::shared_ptr<CStaticTextLabel>& contentLable() const { return _contentLable; }
    const std::shared_ptr<CCascadeListFrameView>& listView() const { return _listView; }
    const std::shared_ptr<CDropViewController>& dropViewController() const {
        return _dropViewController;
    }
    const std::shared_ptr<CPopupMenuView>& popupMenu() const { return _popupMenu; }

    void SetText(const std::optional<std::string>& text, int type) override;
    // Shows the display text and fits the control to it; true when the label's height changed.
    bool reloadContentText();
    // Rebuilds the text after the attribute's tree or value changed (the rows arrived, or the
    // form set a value), and tells the parent a new height.
    void reloadData();

    // --- As the label's delegate: opens the choice --------------------------------------
    void staticTextLabelClick(CStaticTextLabel& label) override;
    // --- As the popup menu's delegate ---------------------------------------------------
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) override;
    // --- As the list's delegate ---------------------------------------------------------
    void cascadeListFrameViewConfirmBtnClicked(CCascadeListFrameView& frame) override;
    void cascadeListFrameViewCloseBtnClicked(CCascadeListFrameView& frame) override;
    void closeDropView();

private:
    // Tells the inner delegate, fires the change event and tells the parent a new height.
    void choiceMade(CGFloat oldHeight);
    // Tells the parent control (else the page) how much the height changed since oldHeight.
    void tellHeightChange(CGFloat oldHeight);

    std::shared_ptr<CStaticTextLabel> _contentLable;
    std::shared_ptr<CDropViewController> _dropViewController;
    std::shared_ptr<CCascadeListFrameView> _listView;
    std::shared_ptr<CCascadeData> _cascadeData;
    std::shared_ptr<CPopupMenuView> _popupMenu;
    std::string _oldValueText;
};
