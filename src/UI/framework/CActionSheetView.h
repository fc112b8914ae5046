#pragma once
// A drawn action sheet: a dimmed layer over the root screen with a light-grey panel that
// slides up from the bottom, holding a column of white choice buttons (scrolling when
// they do not fit) and, below them, a red cancel button. A choice, the cancel button or a
// tap on the dimmed area tells the delegate and closes the sheet (slide down and fade).
// While shown, the sheet is kept by the view it is in; its delegate is not owned.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCustomButtonEx.h"
#include "OptionalMethods.h"
#include "UIControl.h"
#include "UIGestureRecognizer.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIScrollView.h"
#include "UIView.h"
#include "UIViewController.h"

class CActionSheetView;

enum class CActionSheetViewDelegateOp {
    ClickItem,
    ClickedCancel,
    WillDismiss,
    ItemLeftImage,
    ItemRightImage,
    ItemCustomContent,
};

// Every operation is optional. The sheet never asks for the item images or contents.
class CActionSheetViewDelegate : public OptionalMethods<CActionSheetViewDelegateOp> {
public:
    virtual void actionSheetViewClickItemAtIndex(CActionSheetView&, unsigned /*index*/) {}
    virtual void clickedCancelButtonOfActionSheetView(CActionSheetView&) {}
    // A tap outside the panel.
    virtual void willDismissActionSheetView(CActionSheetView&) {}
    virtual std::shared_ptr<UIImage> actionSheetViewItemLeftImageAtIndex(CActionSheetView&,
                                                                         unsigned) {
        return nullptr;
    }
    virtual std::shared_ptr<UIImage> actionSheetViewItemRightImageAtIndex(CActionSheetView&,
                                                                          unsigned) {
        return nullptr;
    }
    virtual std::shared_ptr<UIView> actionSheetViewItemCustomContentAtIndex(CActionSheetView&,
                                                                            unsigned,
                                                                            CGFloat /*height*/) {
        return nullptr;
    }
};

// One button of the sheet: white with a grey border (type 0) or red with white text
// (type 1); pressed, it loses its border and shows a grey highlight.
class CActionSheetViewButton : public UIControl {
public:
    explicit CActionSheetViewButton(CGRect frame = CGRect{});
    std::string className() const override { return "CActionSheetViewButton"; }

    void touchDown();
    void touchUp();

    unsigned type() const { return _type; }
    void setType(unsigned type);
    const std::string& text() const { return _text; }
    void setText(std::string text);
    const std::shared_ptr<UIImage>& leftImage() const { return _leftImage; }
    // A 40 × 40 image at the left; the text starts 4 points right of it.
    void setLeftImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& rightImage() const { return _rightImage; }
    // A 40 × 40 image at the right; the text ends before it.
    void setRightImage(std::shared_ptr<UIImage> image);
    const std::string& szTag() const { return szTag_; }
    void setSzTag(std::string tag) { szTag_ = std::move(tag); }

    const std::shared_ptr<UILabel>& textLabel() const { return _textLabel; }
    const std::shared_ptr<UIView>& selectedView() const { return _selectedView; }

private:
    std::shared_ptr<UILabel> _textLabel;
    std::shared_ptr<UIImageView> _leftImageView;
    std::shared_ptr<UIImageView> _rightImageView;
    std::shared_ptr<UIView> _selectedView;
    std::shared_ptr<UIView> _containView;
    std::string szTag_;
    std::string _text;
    std::shared_ptr<UIImage> _leftImage;
    std::shared_ptr<UIImage> _rightImage;
    unsigned _type = 0;
};

// Adopts the custom button's delegate without answering any of its operations.
class CActionSheetView : public UIView,
                         public UIGestureRecognizerDelegate,
                         public CCustomButtonExDelegate {
public:
    static constexpr double kSlideDuration = 0.3;
    static constexpr CGFloat kButtonHeight = 44;
    static constexpr CGFloat kButtonPitch = 54;
    static constexpr long kFirstChoiceTag = 1001;

    // An empty title stands for none; without a cancel title there is no cancel button.
    CActionSheetView(std::string title, std::weak_ptr<CActionSheetViewDelegate> delegate,
                     std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    ~CActionSheetView() override;
    std::string className() const override { return "CActionSheetView"; }

    // A sheet reporting choices to the block (the cancel button and an outside tap only
    // close it), shown at once.
    static std::shared_ptr<CActionSheetView> actionSheetViewWithTitle(
        std::string title, std::string cancelButtonTitle,
        std::vector<std::string> otherButtonTitles, std::function<void(unsigned)> block);

    // Lays the sheet out over the root screen and slides the panel in.
    void show();
    // Slides the panel out, fades, and leaves the root screen.
    void close();
    void otherBtnClick(CActionSheetViewButton& button);
    void cancelBtnClick(CActionSheetViewButton& button);
    void tapGestureRecognizer(UIGestureRecognizer& recognizer);
    // Only touches outside the panel reach the tap recogniser.
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer,
                                             UITouch& touch) override;

    int textAlignment() const { return _textAlignment; }
    void setTextAlignment(int alignment) { _textAlignment = alignment; }
    const std::weak_ptr<CActionSheetViewDelegate>& delegate() const { return _delegate; }
    const std::string& title() const { return _title; }

    const std::shared_ptr<UIView>& containView() const { return _containView; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return _scrollView; }
    const std::shared_ptr<CActionSheetViewButton>& cancelBtn() const { return _cancelBtn; }
    const std::vector<std::shared_ptr<CActionSheetViewButton>>& otherBtns() const {
        return _otherBtns;
    }

protected:
    void setDelegate(std::weak_ptr<CActionSheetViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }

private:
    std::weak_ptr<UIViewController> _rootVcl;
    std::string _title;
    std::string _cancelButtonTitle;
    std::vector<std::string> _otherButtonTitles;
    int _textAlignment = 1;
    std::shared_ptr<UIView> _containView;
    std::shared_ptr<UIScrollView> _scrollView;
    std::shared_ptr<CActionSheetViewButton> _cancelBtn;
    std::vector<std::shared_ptr<CActionSheetViewButton>> _otherBtns;
    std::weak_ptr<CActionSheetViewDelegate> _delegate;
    std::shared_ptr<UITapGestureRecognizer> _tap;
};

// The sheet as its own delegate, handing the chosen index to a block.
class CActionSheetViewBlock : public CActionSheetView, public CActionSheetViewDelegate {
public:
    CActionSheetViewBlock(std::string title, std::string cancelButtonTitle,
                          std::vector<std::string> otherButtonTitles);
    static std::shared_ptr<CActionSheetViewBlock> create(
        std::string title, std::string cancelButtonTitle,
        std::vector<std::string> otherButtonTitles);
    std::string className() const override { return "CActionSheetViewBlock"; }

    const std::function<void(unsigned)>& clickOtherButton() const { return _clickOtherButton; }
    void setClickOtherButton(std::function<void(unsigned)> block) {
        _clickOtherButton = std::move(block);
    }
    void actionSheetViewClickItemAtIndex(CActionSheetView& sheet, unsigned index) override;

private:
    std::function<void(unsigned)> _clickOtherButton;
};
