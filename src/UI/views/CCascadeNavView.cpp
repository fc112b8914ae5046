/*
 * Builds and drives the cascade title bar. The constructor stacks several layers: a translucent
 * white background, a clipped search container holding a search bar placed just below the first 40
 * points, a clipped title area inset 25 points on each side, the back arrow and button, and the
 * close mark and button. pushTitle and popTitleAnimated keep `_titles` and the two title labels in
 * step. Each makes fresh labels through lableWithType, places them with frameForTitleType, slides
 * them, and removes the replaced labels when the slide completes. The two buttons reach the
 * delegate through popBtnClicked and closeBtnClicked.
 */
#include "CCascadeNavView.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "UIButtonExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIViewExtend.h"

namespace {

using CascadeNavOp = CCascadeNavViewDelegateOp;

// The title area starts this far from the bar's left edge and ends as far from its right.
constexpr CGFloat kCascadeNavTitleInset = 25;
// Space kept between the previous title and the current one.
constexpr CGFloat kCascadeNavTitleGap = 10;
// The back and close buttons' least width.
constexpr CGFloat kCascadeNavButtonWidth = 100;
// The arrow and the close mark stand this far from the bar's edges.
constexpr CGFloat kCascadeNavMarkInset = 10;

// Every title is measured at the same system font size the labels draw with, so a measured width
// matches the drawn text.
CGSize cascadeNavTitleSize(const std::string& text) {
    return NSStringExtend::stringSizeWithSystemFontSize(text, CCascadeNavView::kTitleFontSize);
}

// A custom-type button with no title or image: the visible marks are separate image views, and the
// button only catches touches over a wider area than they cover.
std::shared_ptr<UIButton> cascadeNavPlainButton(CGRect frame) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    return button;
}

}  // namespace

CCascadeNavView::CCascadeNavView(CGRect frame) : UIView(frame) {
    const CGFloat W = frame.size.width;
    const CGFloat H = frame.size.height;
    layer()->setShadowOffset(CGSizeMake(0, 0.1));
    layer()->setShadowOpacity(0.2);

    // Made from the initial bounds and resized with the bar, so it also covers the lower half when
    // the bar is pulled to the search height.
    m_backgroundView = std::make_shared<UIView>(bounds());
    m_backgroundView->setBackgroundColor(UIColor::whiteColor());
    m_backgroundView->setAlpha(0.95);
    m_backgroundView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                          UIViewAutoresizingFlexibleHeight);
    addSubview(m_backgroundView);

    // The title area keeps the initial height and does not resize, so titles stay in the top row
    // when the bar grows. Clipping hides titles sliding past its edges. A 375-wide bar gives a
    // 325-wide area starting at x 25.
    _contentView = std::make_shared<UIView>(
        CGRectMake(kCascadeNavTitleInset, 0, W - 2 * kCascadeNavTitleInset, H));
    _contentView->setClipsToBounds(true);
    addSubview(_contentView);

    // Our back arrow is drawn for dark bars; on this white bar it takes the previous
    // title's blue, as the two make one button.
    auto arrow = UIImage::imageNamed("nav_back");
    // A missing image leaves a null arrow, which is not tinted and gets a zero-size frame.
    if (arrow) {
        arrow =
            UIImageExtend::imageFromImage(arrow, *UIColorExtend::colorWithHex(kPreviousTitleColor));
    }
    _popImageView = std::make_shared<UIImageView>(arrow);
    const CGSize arrowSize = arrow ? arrow->size() : CGSize{};
    _popImageView->setFrame(CGRectMake(kCascadeNavMarkInset, (H - arrowSize.height) / 2,
                                       arrowSize.width, arrowSize.height));
    // Transparent until a second title is pushed; showBackButton and hideBackButton switch it
    // together with the button.
    _popImageView->setAlpha(0);
    addSubview(_popImageView);

    _popBtn = cascadeNavPlainButton(CGRectMake(0, 0, kCascadeNavButtonWidth, H));
    _popBtn->setHidden(true);
    _popBtn->setAlpha(0);
    _popBtn->setAccessibilityLabel("cascade back");
    _popBtn->addTarget(this,
                       UIControlAction{"popBtnClicked:",
                                       [this](UIControl&, UIEvent*) {
                                           // The lock holds a strong reference while the action
                                           // runs, so the view stays alive even if the delegate
                                           // releases the bar during the call.
                                           auto keep = weak_from_this().lock();
                                           popBtnClicked();
                                       }},
                       UIControlEventTouchUpInside);
    addSubview(_popBtn);

    auto cross = UIImage::imageNamed("map_cancel");
    const CGSize crossSize = cross ? cross->size() : CGSize{};
    _closeImageView = std::make_shared<UIImageView>(cross);
    _closeImageView->setFrame(CGRectMake(W - kCascadeNavMarkInset - crossSize.width,
                                         (H - crossSize.height) / 2, crossSize.width,
                                         crossSize.height));
    addSubview(_closeImageView);

    // Spans the rightmost 100 points, covering the close mark placed 10 points from the right
    // edge.
    _closeBtn =
        cascadeNavPlainButton(CGRectMake(W - kCascadeNavButtonWidth, 0, kCascadeNavButtonWidth, H));
    _closeBtn->setAccessibilityLabel("cascade close");
    _closeBtn->addTarget(this,
                         UIControlAction{"closeBtnClicked:",
                                         [this](UIControl&, UIEvent*) {
                                             auto keep = weak_from_this().lock();
                                             closeBtnClicked();
                                         }},
                         UIControlEventTouchUpInside);
    addSubview(_closeBtn);

    m_searchContainer = std::make_shared<UIView>(bounds());
    m_searchContainer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                           UIViewAutoresizingFlexibleHeight);
    m_searchContainer->setClipsToBounds(true);
    // Above the background but below the title area and buttons added earlier, so the search bar
    // never covers them.
    insertSubviewAbove(m_searchContainer, m_backgroundView.get());
    // At y 40 inside the clipped container, the search bar lies outside the visible 40-point bar
    // until setSearchBarVisible raises the height to 80.
    m_searchBar = std::make_shared<CCustomSearchBar>(CGRectMake(0, kBarHeight, W, kBarHeight),
                                                     CCustomSearchBar::SearchField);
    m_searchBar->setBackgroundColor(UIColor::clearColor());
    m_searchContainer->addSubview(m_searchBar);
}

CCascadeNavView::~CCascadeNavView() = default;

// The label is added to the title area before returning; callers give it its frame and remove it
// once it is replaced. Any type other than the current one gets the previous title's blue, and
// text cut by a narrowed frame loses its middle.
std::shared_ptr<UILabel> CCascadeNavView::lableWithType(int type, const std::string& text) {
    const CGSize size = cascadeNavTitleSize(text);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, size.width, size.height));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    label->setTextColor(type == CascadeTitleLabelTypeCurrent
                            ? UIColor::blackColor()
                            : UIColorExtend::colorWithHex(kPreviousTitleColor));
    label->setLineBreakMode(LineBreakMode::TruncatingMiddle);
    label->setText(text);
    _contentView->addSubview(label);
    return label;
}

// Both sizes are computed for either type, so the current and previous labels always agree on how
// the area is split.
CGRect CCascadeNavView::frameForTitleType(int type, const std::string& title,
                                          const std::string& prevTitle) {
    const CGFloat cw = UIViewExtend::width(_contentView.get());
    const CGFloat ch = UIViewExtend::height(_contentView.get());
    CGSize T = cascadeNavTitleSize(title);
    CGSize P = cascadeNavTitleSize(prevTitle);
    // When both titles and the gap do not fit, the previous title shrinks first, down to a third
    // of the area, and only then does the current one give way. In a 325 area, a 200 current and
    // 150 previous become 200 and 115. A 300 current and 100 previous would leave the previous 15,
    // so it is raised to about 108.3 and the current cut to about 206.7.
    if (cw < P.width + T.width + kCascadeNavTitleGap) {
        P.width = cw - kCascadeNavTitleGap - T.width;
        if (P.width < cw / 3) {
            P.width = cw / 3;
            T.width = cw - kCascadeNavTitleGap - P.width;
        }
    }
    // Only the current type is tested; every other type takes the previous title's place at the
    // left edge, vertically centred.
    if (type != CascadeTitleLabelTypeCurrent) {
        return CGRectMake(0, (ch - P.height) / 2, P.width, P.height);
    }
    // With 200 and 115 above, centring gives x 62.5, but the previous title plus the gap ends at
    // 125, so the current title starts at 125.
    const CGFloat centred = (cw - T.width) / 2;
    const CGFloat afterPrevious = P.width + kCascadeNavTitleGap;
    return CGRectMake(afterPrevious > centred ? afterPrevious : centred, (ch - T.height) / 2,
                      T.width, T.height);
}

void CCascadeNavView::showBackButton(const UILabel& previous) {
    // When called inside the push animation for the second title, the button and arrow fade in;
    // otherwise they change at once. The width is the larger of 100 and the previous label's right
    // edge, e.g. 140 for a label ending at 140.
    _popBtn->setHidden(false);
    _popBtn->setAlpha(1);
    _popImageView->setAlpha(1);
    // As high as the title row: a bar pulled open must not put the button over the search
    // field below the titles.
    const CGFloat width = std::max(kCascadeNavButtonWidth, UIViewExtend::right(&previous));
    _popBtn->setFrame(CGRectMake(0, 0, width, UIViewExtend::height(_contentView.get())));
}

void CCascadeNavView::hideBackButton() {
    // Hidden as well as transparent, so the button takes no touches while there is nothing to go
    // back to.
    _popBtn->setHidden(true);
    _popBtn->setAlpha(0);
    _popImageView->setAlpha(0);
}

void CCascadeNavView::pushTitle(const std::string& title, bool animated) {
    auto added = lableWithType(CascadeTitleLabelTypeCurrent, title);
    // The first title has no previous one: it is centred alone and no back button appears.
    if (!_titleLable) {
        added->setFrame(frameForTitleType(CascadeTitleLabelTypeCurrent, title, {}));
        _titleLable = added;
        _titles.push_back(title);
        return;
    }
    // True when this push makes the second title, the case where the back button first appears.
    const bool second = _titles.size() == 1;
    auto old = _titleLable;
    auto oldPrevious = _popTitleLable;
    const std::string oldText = old->text();
    // The new previous label shows the replaced current title's text, but its frame is computed
    // with the new title, so both labels share one split.
    auto previous = lableWithType(CascadeTitleLabelTypePrevious, oldText);
    previous->setFrame(frameForTitleType(CascadeTitleLabelTypePrevious, title, oldText));
    const CGRect previousTarget = previous->frame();
    if (animated) {
        const CGFloat cw = UIViewExtend::width(_contentView.get());
        added->setFrame(frameForTitleType(CascadeTitleLabelTypeCurrent, title, oldText));
        added->setAlpha(0);
        const CGFloat targetX = UIViewExtend::left(added.get());
        // Starts at the title area's right edge, just outside the clipped area, and slides to its
        // computed place while fading in.
        UIViewExtend::setLeft(added.get(), cw);
        previous->setAlpha(0);
        // The old current title shrinks to the previous title's size where it stands, and
        // the new previous title starts on it: the two move left together, cross-fading.
        UIViewExtend::setSize(old.get(), previous->frame().size);
        previous->setFrame(old->frame());
        UIView::animateWithDuration(
            kSlideDuration,
            [=, this] {
                UIViewExtend::setLeft(added.get(), targetX);
                added->setAlpha(1);
                // The old current title moves to the left edge, where the previous title sits, and
                // fades out; the old previous title slides fully off the left edge.
                UIViewExtend::setLeft(old.get(), 0);
                old->setAlpha(0);
                previous->setFrame(previousTarget);
                previous->setAlpha(1);
                if (oldPrevious) {
                    UIViewExtend::setLeft(oldPrevious.get(),
                                          -UIViewExtend::width(oldPrevious.get()));
                    oldPrevious->setAlpha(0);
                }
                // For the second title the button was hidden and transparent, so setting it inside
                // the animation fades it in; later pushes update it at once below.
                if (second) showBackButton(*previous);
            },
            [old, oldPrevious](bool) {
                old->removeFromSuperview();
                if (oldPrevious) oldPrevious->removeFromSuperview();
            });
        if (!second) showBackButton(*previous);
    } else {
        // Without animation, the replaced labels go at once and the new ones appear in place.
        if (oldPrevious) oldPrevious->removeFromSuperview();
        old->removeFromSuperview();
        added->setFrame(frameForTitleType(CascadeTitleLabelTypeCurrent, title, previous->text()));
        showBackButton(*previous);
    }
    // The members change only after both labels are set up, so the code above reads the replaced
    // labels through its own copies.
    _titleLable = added;
    _popTitleLable = previous;
    _titles.push_back(title);
}

void CCascadeNavView::popTitleAnimated(bool animated) {
    const size_t n = _titles.size();
    // At least two titles are needed: the first title is never popped.
    if (n < 2 || !_titleLable) return;
    // The title two below the last becomes the new previous one; with only two titles there is
    // none and `before` stays empty.
    const std::string before = n >= 3 ? _titles[n - 3] : std::string{};
    auto old = _titleLable;
    auto oldPrevious = _popTitleLable;
    const std::string text = _titles[n - 2];
    auto current = lableWithType(CascadeTitleLabelTypeCurrent, text);
    current->setFrame(frameForTitleType(CascadeTitleLabelTypeCurrent, text, before));
    std::shared_ptr<UILabel> previous;
    // An empty title gets no previous label. After popping to an untitled level no blue title
    // shows, though the back button remains while two titles are left.
    if (!before.empty()) {
        previous = lableWithType(CascadeTitleLabelTypePrevious, before);
        previous->setFrame(frameForTitleType(CascadeTitleLabelTypePrevious, text, before));
    }
    if (animated) {
        const CGFloat cw = UIViewExtend::width(_contentView.get());
        current->setAlpha(0);
        const CGFloat targetX = UIViewExtend::left(current.get());
        // Starts at the left edge, where the previous title stood, and moves right to its centred
        // place.
        UIViewExtend::setLeft(current.get(), 0);
        if (previous) {
            previous->setAlpha(0);
            // The new previous title comes in from beyond the left edge.
            UIViewExtend::setLeft(previous.get(), -UIViewExtend::width(previous.get()));
        }
        // The old previous label jumps to the new current title's starting frame and slides right
        // with it while fading, so the blue title seems to turn into the black one.
        if (oldPrevious) oldPrevious->setFrame(current->frame());
        UIView::animateWithDuration(
            kSlideDuration,
            [=] {
                UIViewExtend::setLeft(current.get(), targetX);
                current->setAlpha(1);
                // The popped title slides out to the right edge and fades.
                UIViewExtend::setLeft(old.get(), cw);
                old->setAlpha(0);
                if (previous) {
                    UIViewExtend::setLeft(previous.get(), 0);
                    previous->setAlpha(1);
                }
                if (oldPrevious) {
                    UIViewExtend::setLeft(oldPrevious.get(), targetX);
                    oldPrevious->setAlpha(0);
                }
            },
            [old, oldPrevious](bool) {
                old->removeFromSuperview();
                if (oldPrevious) oldPrevious->removeFromSuperview();
            });
        // Popping back to one title fades the button and arrow out in a second animation of the
        // same length.
        if (n == 2) {
            auto button = _popBtn;
            auto arrow = _popImageView;
            UIView::animateWithDuration(
                kSlideDuration,
                [button, arrow] {
                    button->setAlpha(0);
                    arrow->setAlpha(0);
                },
                [weak = weak_from_this(), button](bool) {
                    // A level opened meanwhile shows the button again: leave it.
                    auto self = std::static_pointer_cast<CCascadeNavView>(weak.lock());
                    // Hidden only if the view is gone, or still has fewer than two titles when the
                    // fade ends.
                    if (!self || self->_titles.size() < 2) button->setHidden(true);
                });
        }
    } else {
        old->removeFromSuperview();
        if (oldPrevious) oldPrevious->removeFromSuperview();
        // The back button goes only with the last level but one, so that a path through an
        // untitled level can still be walked back.
        if (n == 2) hideBackButton();
    }
    // The new previous label is null when `before` was empty, so a later push has no old previous
    // label to slide away.
    _titleLable = current;
    _popTitleLable = previous;
    _titles.pop_back();
}

void CCascadeNavView::setSearchBarVisible(bool visible) {
    m_searchBarVisible = visible;
}

void CCascadeNavView::setSearchBarVisible(bool visible, bool animated) {
    m_searchBarVisible = visible;
    // One closure serves both the animated and the immediate change. Hiding first ends editing in
    // the search field, so the field gives up the keyboard before it is clipped away.
    auto change = [this, visible] {
        if (visible) {
            // The search container grows with the bar and clips, so at 80 the search bar placed at
            // y 40 comes into view.
            UIViewExtend::setHeight(this, kSearchBarShownHeight);
        } else {
            m_searchBar->resignFirstResponder();
            UIViewExtend::setHeight(this, kBarHeight);
        }
    };
    if (animated) {
        UIView::animateWithDuration(kSearchBarDuration, change);
    } else {
        change();
    }
}

void CCascadeNavView::popBtnClicked() {
    // The same guard as popTitleAnimated, so the delegate is never asked about the first title.
    if (_titles.size() < 2) return;
    // The index of the last title: 2 when there are three titles.
    const auto index = static_cast<unsigned>(_titles.size() - 1);
    // Locked once, so the same delegate answers before and after the pop even if it is released in
    // between.
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(CascadeNavOp::WillPopupTitleAtIndex) &&
        !delegate->cascadeNavViewWillPopupTitleAtIndex(*this, index)) {
        return;
    }
    popTitleAnimated(true);
    if (delegate && delegate->responds(CascadeNavOp::DidPopupTitleAtIndex)) {
        // Sent with the count after the pop, which equals the index asked about: 2 for a path that
        // had three titles.
        delegate->cascadeNavViewDidPopupTitleAtIndex(*this, static_cast<unsigned>(_titles.size()));
    }
}

void CCascadeNavView::closeBtnClicked() {
    // Sent to any live delegate without checking responds, unlike the two pop messages.
    if (auto delegate = m_delegate.lock()) delegate->cascadeNavViewCloseBtnClicked(*this);
}
