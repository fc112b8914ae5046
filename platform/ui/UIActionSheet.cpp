/*
 * Keeps the button titles in one list, ordered destructive, others, then cancel, with the indexes
 * of each kind recorded. showInView sizes the sheet to the window and builds the group views from
 * that list. placeContent then stacks them from the bottom edge up, and layoutSubviews places them
 * again when the bounds change. A tap reports the click and then dismisses. Dismissal tells the
 * delegate before and after the sheet leaves its superview, while a strong reference holds the
 * sheet alive.
 */
#include "UIActionSheet.h"

#include <algorithm>
#include <cmath>

#include "DialogLook.h"
#include "UIApplication.h"
#include "UIButton.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {
// The look, in points.
constexpr CGFloat kSheetMargin = 8;
constexpr CGFloat kSheetRowHeight = 44;
constexpr CGFloat kSheetTitlePadding = 12;
using dialoglook::kLine;
}  // namespace

// Titles become indexes in list order: destructive "Delete", others "A" and "B", and cancel
// "Cancel" give 0 to 3, with destructive 0, first other 1 and cancel 3. An empty destructive or
// cancel title adds no button and leaves its index at -1.
UIActionSheet::UIActionSheet(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate,
                             std::string cancelButtonTitle, std::string destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title)), m_delegate(std::move(delegate)) {
    if (!destructiveButtonTitle.empty()) {
        m_destructiveIndex = 0;
        m_buttons.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) {
        // Set only at the first other title, so it marks the start of the other buttons.
        if (m_firstOtherIndex < 0) m_firstOtherIndex = static_cast<long>(m_buttons.size());
        m_buttons.push_back(std::move(t));
    }
    if (!cancelButtonTitle.empty()) {
        m_cancelIndex = static_cast<long>(m_buttons.size());
        m_buttons.push_back(std::move(cancelButtonTitle));
    }
    setBackgroundColor(dialoglook::backdropColor());
}

std::string UIActionSheet::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return m_buttons[static_cast<size_t>(index)];
}

// With a cancel button present, the new title takes the cancel button's place and cancel moves up
// one. For example, with cancel at 3, the new button gets 3 and cancel becomes 4. The destructive
// index, always 0, is unaffected.
long UIActionSheet::addButtonWithTitle(std::string title) {
    long index = numberOfButtons();
    if (m_cancelIndex >= 0) {
        index = m_cancelIndex;
        m_buttons.insert(m_buttons.begin() + index, std::move(title));
        ++m_cancelIndex;
    } else {
        m_buttons.push_back(std::move(title));
    }
    if (m_firstOtherIndex < 0) m_firstOtherIndex = index;
    return index;
}

void UIActionSheet::showInView(UIView* view) {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!window && view) window = view->window();
    if (!window) return;
    // The sheet covers the whole window as a backdrop, and the autoresizing mask keeps it covering
    // the window on resize.
    setFrame(window->bounds());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    buildContent();
    window->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
}

void UIActionSheet::buildContent() {
    // Old groups are removed first, so that showing the sheet again does not stack a second set of
    // views.
    for (const auto& view : {m_group, m_cancelGroup})
        if (view) view->removeFromSuperview();
    m_group.reset();
    m_cancelGroup.reset();
    m_titleLabel.reset();
    m_groupButtons.clear();
    m_cancelButton.reset();
    m_separators.clear();

    auto makeButton = [&](long index) {
        auto button = dialoglook::answerButton(*this, index, 20, index == m_cancelIndex);
        if (index == m_destructiveIndex)
            button->setTitleColor(UIColor::redColor(), UIControlStateNormal);
        return button;
    };
    auto addSeparator = [&](UIView& box) {
        auto line = dialoglook::separator();
        box.addSubview(line);
        m_separators.push_back(std::move(line));
    };

    // The white group is made only for a title or at least one non-cancel button. A sheet with
    // only a cancel button gets no group: 1 > 1 is false.
    if (!m_title.empty() || numberOfButtons() > (m_cancelIndex >= 0 ? 1 : 0)) {
        m_group = dialoglook::box();
        if (!m_title.empty()) {
            m_titleLabel = dialoglook::label(m_title, UIFont::systemFontOfSize(13));
            m_titleLabel->setTextColor(UIColor::grayColor());
            m_group->addSubview(m_titleLabel);
        }
        for (long i = 0; i < numberOfButtons(); ++i) {
            if (i == m_cancelIndex) continue;
            auto button = makeButton(i);
            m_group->addSubview(button);
            m_groupButtons.push_back(std::move(button));
            // A line above every row that has something above it.
            if (m_titleLabel || m_groupButtons.size() > 1) addSeparator(*m_group);
        }
        addSubview(m_group);
    }
    if (m_cancelIndex >= 0) {
        m_cancelGroup = dialoglook::box();
        m_cancelButton = makeButton(m_cancelIndex);
        m_cancelGroup->addSubview(m_cancelButton);
        addSubview(m_cancelGroup);
    }
    placeContent();
}

void UIActionSheet::layoutSubviews() {
    UIView::layoutSubviews();
    placeContent();
}

// Lays out from the bottom up: the cancel group sits one margin above the bottom edge, and the
// other group sits one margin above that. The width never drops below 1 point.
void UIActionSheet::placeContent() {
    const CGRect b = bounds();
    const CGFloat width = std::max<CGFloat>(b.size.width - 2 * kSheetMargin, 1);
    CGFloat bottom = b.size.height - kSheetMargin;
    if (m_cancelGroup) {
        m_cancelGroup->setFrame(
            CGRectMake(kSheetMargin, bottom - kSheetRowHeight, width, kSheetRowHeight));
        m_cancelButton->setFrame(CGRectMake(0, 0, width, kSheetRowHeight));
        bottom -= kSheetRowHeight + kSheetMargin;
    }
    if (!m_group) return;
    CGFloat titleHeight = 0;
    if (m_titleLabel) {
        const CGFloat textWidth = std::max<CGFloat>(width - 2 * kSheetTitlePadding, 1);
        titleHeight =
            m_titleLabel->sizeThatFits(CGSize{textWidth, 100000}).height + 2 * kSheetTitlePadding;
        m_titleLabel->setFrame(CGRectMake(kSheetTitlePadding, kSheetTitlePadding, textWidth,
                                          titleHeight - 2 * kSheetTitlePadding));
    }
    const CGFloat height =
        titleHeight + static_cast<CGFloat>(m_groupButtons.size()) * kSheetRowHeight;
    m_group->setFrame(CGRectMake(kSheetMargin, bottom - height, width, height));
    size_t line = 0;
    for (size_t i = 0; i < m_groupButtons.size(); ++i) {
        const CGFloat y = titleHeight + static_cast<CGFloat>(i) * kSheetRowHeight;
        m_groupButtons[i]->setFrame(CGRectMake(0, y, width, kSheetRowHeight));
        // Rows at y = 0 get no line, which matches buildContent making no separator for the first
        // row when there is no title. The separators are handed out in row order.
        if (y > 0 && line < m_separators.size())
            m_separators[line++]->setFrame(CGRectMake(0, y, width, kLine));
    }
}

void UIActionSheet::tapButtonAtIndex(long index) {
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return;
    // Held because the delegate, or removal from the superview, may drop the last other reference
    // to the sheet.
    auto keep = shared_from_this();
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIActionSheetDelegateOp::ClickedButton)) {
        delegate->actionSheet(*this, index);
    }
    // When the delegate already dismissed the sheet during the click, this call finds it not
    // visible and does nothing.
    dismissWithClickedButtonIndex(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex(long index, bool) {
    // Returning when the sheet is not shown keeps the dismiss callbacks to one round per showing.
    if (!isVisible()) return;
    auto keep = shared_from_this();
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIActionSheetDelegateOp::WillDismiss)) {
        delegate->actionSheetWillDismiss(*this, index);
    }
    removeFromSuperview();
    // Locked again because the will-dismiss handler or the removal may have replaced or released
    // the delegate.
    delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIActionSheetDelegateOp::DidDismiss)) {
        delegate->actionSheetDidDismiss(*this, index);
    }
}
