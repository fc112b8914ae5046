#pragma once
// The action sheet: a title and buttons shown over the key window; the user taps one and
// the sheet goes. Button indexes: the destructive button first (when there is one), then
// the other buttons in order, then the cancel button (when there is one).
//
// It covers the window it is shown in with a dim backdrop and stacks its buttons at the
// bottom: the title (when there is one) and the other buttons in one white group, the
// destructive title in red, and the cancel button apart below them, its title bold. A
// touch on a button answers as tapButtonAtIndex does; tests may call that directly.

#include <memory>
#include <string>
#include <vector>

#include "OptionalMethods.h"
#include "UIView.h"

class UIActionSheet;
class UIButton;
class UILabel;

enum class UIActionSheetDelegateOp { ClickedButton, WillDismiss, DidDismiss, Cancel };

class UIActionSheetDelegate : public OptionalMethods<UIActionSheetDelegateOp> {
public:
    virtual void actionSheet(UIActionSheet& /*sheet*/, long /*clickedButtonIndex*/) {}
    virtual void actionSheetWillDismiss(UIActionSheet& /*sheet*/, long /*buttonIndex*/) {}
    virtual void actionSheetDidDismiss(UIActionSheet& /*sheet*/, long /*buttonIndex*/) {}
    virtual void actionSheetCancel(UIActionSheet& /*sheet*/) {}
};

class UIActionSheet : public UIView {
public:
    UIActionSheet(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate,
                  std::string cancelButtonTitle, std::string destructiveButtonTitle,
                  std::vector<std::string> otherButtonTitles);

    std::string className() const override { return "UIActionSheet"; }

    const std::string& title() const { return m_title; }
    const std::weak_ptr<UIActionSheetDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UIActionSheetDelegate> d) { m_delegate = std::move(d); }

    long numberOfButtons() const { return static_cast<long>(m_buttons.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(long index) const;
    // Adds a button before the cancel button; answers its index.
    long addButtonWithTitle(std::string title);
    // -1 when there is none.
    long cancelButtonIndex() const { return m_cancelIndex; }
    long destructiveButtonIndex() const { return m_destructiveIndex; }
    long firstOtherButtonIndex() const { return m_firstOtherIndex; }

    // Shows the sheet over the key window (the view's window when there is no key
    // window); the view only says where it was asked to show.
    void showInView(UIView* view);
    bool isVisible() const { return superview() != nullptr; }
    // The user tapped a button: clicked, will-dismiss, removal, did-dismiss. Ignored when the
    // sheet is not shown or the index is out of range.
    void tapButtonAtIndex(long index);
    // Dismisses as the code asks (no click is reported).
    void dismissWithClickedButtonIndex(long index, bool animated);

    // Places the button groups for the present bounds.
    void layoutSubviews() override;

private:
    // Makes the groups, the title and the buttons anew.
    void buildContent();
    void placeContent();

    std::string m_title;
    std::weak_ptr<UIActionSheetDelegate> m_delegate;
    std::vector<std::string> m_buttons;
    long m_cancelIndex = -1;
    long m_destructiveIndex = -1;
    long m_firstOtherIndex = -1;
    // The look, made when the sheet is shown.
    std::shared_ptr<UIView> m_group;
    std::shared_ptr<UIView> m_cancelGroup;
    std::shared_ptr<UILabel> m_titleLabel;
    // The buttons of the group in index order (the cancel button is in its own group).
    std::vector<std::shared_ptr<UIButton>> m_groupButtons;
    std::shared_ptr<UIButton> m_cancelButton;
    std::vector<std::shared_ptr<UIView>> m_separators;
};
