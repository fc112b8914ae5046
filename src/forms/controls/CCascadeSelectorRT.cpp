/*
 * Implements the cascade selector control. The constructor lays out the caption and a wrapping
 * label, and reloadContentText fits the label and the control to the attribute's description. A
 * tap on the label opens either a popup menu of the root's children or a drill-down list inside a
 * drop view. Picking a title or confirming the list goes through choiceMade, which tells the inner
 * delegate, fires the change event and reports any height change. Closing the list can restore the
 * value saved on opening.
 */
#include "CCascadeSelectorRT.h"

#include "NSStringExtend.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIScreen.h"
#include "UIWindow.h"

// The control starts one row high, and reloadContentText at the end may grow it. The label begins
// with height 0, so that first call always lays it out.
CCascadeSelectorRT::CCascadeSelectorRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                                       std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kRowHeight),
                        std::move(attribute), std::move(ctrldelegate)) {
    // Declares which delegate callbacks the label and the popup menu may send to this control.
    CStaticTextLabelDelegate::setResponds({CStaticTextLabelDelegateOp::Click});
    CPopupViewDelegate::setResponds({CPopupViewDelegateOp::DidSelectTitle});
    const CGRect content = CreateTitleWithType(kTitleBeside);
    setContentFrame(content);
    _contentLable = std::make_shared<CStaticTextLabel>(
        CGRectMake(content.origin.x, content.origin.y, content.size.width, 0));
    _contentLable->setFont(UIFont::systemFontOfSize(14));
    _contentLable->setBackgroundColor(UIColor::clearColor());
    _contentLable->setNumberOfLines(0);
    _contentLable->setLineBreakMode(LineBreakMode::WordWrap);
    addSubview(_contentLable);
    reloadContentText();
}

void CCascadeSelectorRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // The label holds this control's shared pointer from sharedCtrl() only weakly, so the label
    // does not keep the control alive.
    _contentLable->setDelegate(std::weak_ptr<CStaticTextLabelDelegate>(
        std::static_pointer_cast<CCascadeSelectorRT>(sharedCtrl())));
}

std::shared_ptr<CCascadeSelectorRTAtt> CCascadeSelectorRT::att() const {
    // Returns null when the attribute is not a CCascadeSelectorRTAtt, and every caller in this
    // file checks for that.
    return std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(m_att());
}

void CCascadeSelectorRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    reloadData();
}

void CCascadeSelectorRT::reloadData() {
    // oldHeight is taken before reloadContentText resizes the frame, so the reported offset is the
    // growth or shrinkage.
    const CGFloat oldHeight = frame().size.height;
    if (reloadContentText()) tellHeightChange(oldHeight);
}

void CCascadeSelectorRT::tellHeightChange(CGFloat oldHeight) {
    const CGFloat offset = frame().size.height - oldHeight;
    tellHolderSizeChange(offset);
}

bool CCascadeSelectorRT::reloadContentText() {
    const auto font = _contentLable->font();
    const CGFloat width = _contentLable->frame().size.width;
    // limit is the height of ten newline characters, which caps the measured text at that many
    // lines. The 1000 is only a loose bound for measuring them.
    const CGFloat limit =
        NSStringExtend::stringSizeWithFont(std::string(10, '\n'), font, CGSizeMake(width, 1000))
            .height;
    const CGFloat oldHeight =
        NSStringExtend::stringSizeWithFont(_contentLable->text(), font, CGSizeMake(width, limit))
            .height;
    const auto cascade = att();
    const std::string shown = cascade ? cascade->description() : std::string();
    if (!shown.empty()) {
        _contentLable->setText(shown);
        _contentLable->setTextColor(UIColor::blackColor());
    } else {
        // With no description, the placeholder asks for a choice when a tree exists and says the
        // data is empty when it does not.
        _contentLable->setText(cascade && cascade->rootData() ? kChooseText : kEmptyText);
        _contentLable->setTextColor(UIColorExtend::colorWithHex(kPlaceholderColor));
    }
    const CGFloat newHeight =
        NSStringExtend::stringSizeWithFont(_contentLable->text(), font, CGSizeMake(width, limit))
            .height;
    // Nothing moves when the height is unchanged and the label has already been laid out.
    if (newHeight == oldHeight && _contentLable->frame().size.height > 0) return false;

    const CGFloat margin = marginSizeForContent().height;
    CGRect label = _contentLable->frame();
    label.origin.y = margin;
    label.size.height = newHeight;
    const CGRect mine = frame();
    if (CGRectGetMaxY(label) + margin < kRowHeight) {
        label.origin.y = 0;
        label.size.height = kRowHeight;
        UIView::setFrame(CGRectMake(mine.origin.x, mine.origin.y, mine.size.width, kRowHeight));
    } else {
        UIView::setFrame(CGRectMake(mine.origin.x, mine.origin.y, mine.size.width,
                                    CGRectGetMaxY(label) + margin));
    }
    _contentLable->setFrame(label);
    // The first layout from the constructor can resize the control while the height stays the
    // same, and then it still returns false.
    return newHeight != oldHeight;
}

void CCascadeSelectorRT::staticTextLabelClick(CStaticTextLabel& /*label*/) {
    const auto cascade = att();
    const auto root = cascade ? cascade->rootData() : nullptr;
    if (!root) return;
    const auto self = std::static_pointer_cast<CCascadeSelectorRT>(sharedCtrl());
    // Display type 1 with operate type 0 and data source type 0 gets a popup menu of the root's
    // direct children. Any other combination gets the drill-down list.
    if (cascade->contentDisplayType() == 1 && cascade->contentOperateType() == 0 &&
        cascade->dataSourceType() == 0) {
        std::vector<std::string> titles;
        for (const auto& child : root->children()) titles.push_back(child->title());
        _popupMenu = std::make_shared<CPopupMenuView>(std::weak_ptr<CPopupMenuViewDelegate>(self),
                                                      _contentLable);
        _popupMenu->setTitles(std::move(titles));
        _popupMenu->show();
        return;
    }
    // The part-id text saved here is what the close button restores for operate type 1.
    _oldValueText = cascade->GetTextWithType(CCascadeSelectorRTAtt::kPartId);
    // _cascadeData is kept between openings, and each opening resets it to the current root and
    // operate type.
    if (!_cascadeData) _cascadeData = std::make_shared<CCascadeData>();
    _cascadeData->setOperateType(cascade->contentOperateType());
    _cascadeData->setRootData(root);
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // The list is 60 points narrower and 120 shorter than the screen. The drop view shows it
    // starting from the label's rectangle in key-window coordinates.
    _listView = std::make_shared<CCascadeListFrameView>(
        CGRectMake(0, 0, screen.size.width - 60, screen.size.height - 120), _cascadeData);
    _listView->setDelegate(std::weak_ptr<CCascadeListFrameViewDelegate>(self));
    if (const auto chosen = _cascadeData->curSelectedCellData())
        _listView->setDataVisible(chosen, false);
    _dropViewController = std::make_shared<CDropViewController>(screen);
    _dropViewController->setContentView(_listView);
    const auto window = UIApplication::sharedApplication()->keyWindow();
    const CGRect start = _contentLable->convertRectToView(_contentLable->bounds(), window);
    _dropViewController->showContentViewWithStartFrame(start, nullptr);
}

void CCascadeSelectorRT::popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) {
    // The height is taken before the menu goes, so choiceMade can report the change.
    const CGFloat oldHeight = frame().size.height;
    menu.dismiss();
    _popupMenu.reset();
    const auto cascade = att();
    const auto root = cascade ? cascade->rootData() : nullptr;
    if (!root) return;
    // Exactly the touched child becomes selected and all its siblings are cleared, and a row past
    // the end clears them all.
    for (size_t i = 0; i < root->children().size(); ++i) root->children()[i]->setSelected(i == row);
    choiceMade(oldHeight);
}

void CCascadeSelectorRT::cascadeListFrameViewConfirmBtnClicked(CCascadeListFrameView& /*frame*/) {
    const CGFloat oldHeight = frame().size.height;
    closeDropView();
    choiceMade(oldHeight);
}

void CCascadeSelectorRT::cascadeListFrameViewCloseBtnClicked(CCascadeListFrameView& /*frame*/) {
    // Closing fires no change event and reports no height change, unlike confirming.
    closeDropView();
    // The ids kept on opening choose the same leaves again, whatever "tv" says titles are.
    if (const auto cascade = att(); cascade && cascade->contentOperateType() == 1)
        cascade->updateWithText(_oldValueText, CCascadeSelectorRTAtt::kPartId);
}

void CCascadeSelectorRT::closeDropView() {
    if (!_dropViewController) return;
    const std::weak_ptr<CCascadeSelectorRT> weakSelf =
        std::static_pointer_cast<CCascadeSelectorRT>(sharedCtrl());
    // The completion keeps drop alive. It clears the fields only if the control still exists and
    // no newer drop view has replaced this one while it was hiding.
    auto drop = _dropViewController;
    drop->hideContentViewComplete([weakSelf, drop] {
        const auto self = weakSelf.lock();
        if (!self || self->_dropViewController != drop) return;
        self->_dropViewController.reset();
        self->_listView.reset();
    });
}

void CCascadeSelectorRT::choiceMade(CGFloat oldHeight) {
    // The inner delegate is told only when it is alive and implements CCascadeSelectorRTDelegate,
    // while the change event fires either way.
    if (auto* inner = dynamic_cast<CCascadeSelectorRTDelegate*>(m_ctrlinnerdelegate().lock().get()))
        inner->cascadeSelectorRTValueChanged(*this);
    TriggerChangeEvent();
    if (reloadContentText()) tellHeightChange(oldHeight);
}
