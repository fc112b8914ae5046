/*
 * The pull-to-refresh header: a view drawn above a scroll view's content, or behind a table's rows
 * when m_presentType is 2, whose bottom strip holds an indicator, a refreshing view hidden until
 * needed, a status line and a last-update line. didMoveToSuperview places it and installs a
 * content-offset observer, and each offset change runs refreshHeaderViewDidScroll, which moves
 * m_refreshingState through Pull, Ready, Refreshing and Ending. While refreshing, the scroll
 * view's top inset grows by the strip height; m_addedTopInset and m_subtractingTopInset keep that
 * to one add and one removal. A skin read once in build sets texts, fonts, alignment and the
 * present and animation types.
 */
#include "CRefreshHeaderView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "CAAnimation.h"
#include "CUIStyleSkinManager.h"
#include "KindOf.h"
#include "NSDateExtend.h"
#include "NSStringExtend.h"
#include "UIActivityIndicatorView.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"

namespace {

// Prefix of the last-update line; the skin or setTitlePrefixText may replace it.
constexpr const char* kDefaultPrefix = "最近更新";
// The line shown before any update: the epoch in the device's zone (UTC+8).
constexpr const char* kNeverUpdated = "1970-01-01 08:00:00";
// Format for Date values given to setLastUpdateTime.
constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";
// The status line is sized for six characters, whatever it says.
constexpr const char* kStatusSample = "国国国国国国";
// Cap on each side of the arrow image; an image side of 0 also becomes this value.
constexpr CGFloat kIndicatorMaxSide = 40;
// Horizontal gap between the indicator and the text column in reLayout.
constexpr CGFloat kTextGap = 20;
// Vertical gap between the status line and the title line in reLayout.
constexpr CGFloat kLineGap = 5;
// The ending state resets once the content is this close to rest.
constexpr CGFloat kRestSlack = 5;

// setTitlePrefixText later swaps only the prefix inside a line built here, by text replacement.
std::string lastUpdateLine(const std::string& prefix, const std::string& when) {
    return prefix + "：" + when;
}

// The default refreshing view, stopped and hidden; setRefreshingAnimatedType also uses it to
// replace whatever refreshing view was set.
std::shared_ptr<UIActivityIndicatorView> greyIndicator() {
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    spinner->setFrame(CGRectMake(0, 0, 20, 20));
    spinner->stopAnimating();
    spinner->setHidden(true);
    return spinner;
}

}  // namespace

// Neither constructor sets a usable frame; didMoveToSuperview or addBehindTableView sizes the
// header when it is added.
CRefreshHeaderView::CRefreshHeaderView(CGRect frame) : UIView(frame) {
    build();
}

// The delegate is held weakly, so its messages stop once its owner lets it go.
CRefreshHeaderView::CRefreshHeaderView(std::weak_ptr<CRefreshHeaderViewDelegate> delegate)
    : UIView(CGRect{}), m_delegate(std::move(delegate)) {
    build();
}

// Removes the offset observer from a scroll view that is still alive.
CRefreshHeaderView::~CRefreshHeaderView() {
    stopObserving();
}

// Status texts are filled first because statusText reads them for the first label text, and every
// label exists before applySkin writes to them.
void CRefreshHeaderView::build() {
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_titlePrefixText = kDefaultPrefix;
    m_statusTexts.set(kStatusTextPull, "下拉刷新");
    m_statusTexts.set(kStatusTextReady, "释放刷新");
    m_statusTexts.set(kStatusTextRefresh, "正在刷新");

    m_headContentView = std::make_shared<UIView>();
    m_headContentView->setBackgroundColor(UIColor::clearColor());
    addSubview(m_headContentView);

    auto arrow = std::make_shared<UIImageView>(UIImage::imageNamed("refresh_head.png"));
    // With no image the size is zero and side() gives 40 by 40; a 60 by 30 image gives 40 by 30.
    const CGSize imageSize = arrow->image() ? arrow->image()->size() : CGSize{};
    const auto side = [](CGFloat v) {
        return v == 0 ? kIndicatorMaxSide : std::min(v, kIndicatorMaxSide);
    };
    arrow->setFrame(CGRectMake(0, 0, side(imageSize.width), side(imageSize.height)));
    arrow->setBackgroundColor(UIColor::clearColor());
    m_refreshIndicatorView = arrow;
    m_headContentView->addSubview(arrow);

    m_refreshingView = greyIndicator();
    m_headContentView->addSubview(m_refreshingView);

    m_stateLable = std::make_shared<UILabel>();
    m_stateLable->setBackgroundColor(UIColor::clearColor());
    m_stateLable->setFont(UIFont::systemFontOfSize(14));
    m_stateLable->setText(statusText(kStatusTextPull));
    // Sized from the six-character sample, so the label keeps one width whichever status it shows.
    m_stateLable->setFrame(
        {{0, 0}, NSStringExtend::stringSizeWithFont(kStatusSample, m_stateLable->font())});
    m_stateLable->setTextAlignment(NSTextAlignment::Center);
    m_headContentView->addSubview(m_stateLable);

    m_titleLable = std::make_shared<UILabel>();
    m_titleLable->setBackgroundColor(UIColor::clearColor());
    m_titleLable->setFont(UIFont::systemFontOfSize(12));
    m_titleLable->setTextColor(UIColorExtend::colorWithHex(0x4A99D3));
    m_titleLable->setText(lastUpdateLine(m_titlePrefixText, kNeverUpdated));
    // Sized once to its first text; reLayout only moves this label and never resizes it.
    m_titleLable->setFrame(
        {{0, 0}, NSStringExtend::stringSizeWithFont(m_titleLable->text(), m_titleLable->font())});
    m_titleLable->setTextAlignment(NSTextAlignment::Center);
    m_headContentView->addSubview(m_titleLable);

    m_brandContentView = std::make_shared<UIView>();
    m_brandContentView->setBackgroundColor(UIColor::clearColor());
    addSubview(m_brandContentView);

    applySkin();
    setBackgroundColor(UIColor::clearColor());
}

// Without a skin every default from build stays.
void CRefreshHeaderView::applySkin() {
    auto skin = CUIStyleSkinManager::getRefreshHeaderViewStyleSkin();
    if (!skin) return;
    // The line already shown keeps the old words until the next update time.
    if (skin->titlePrefixText()) m_titlePrefixText = *skin->titlePrefixText();
    setHiddenTitle(skin->hiddenTitle() != 0);
    m_endRefreshingImmediately = skin->endRefreshingImmediately() != 0;
    m_presentType = skin->presentType();
    m_refreshingAnimatedType = skin->refreshingAnimatedType();
    m_refreshIndicatorAnimatedType = skin->refreshIndicatorAnimatedType();
    if (skin->stateTextColor()) m_stateLable->setTextColor(skin->stateTextColor());
    if (skin->stateTextFont()) m_stateLable->setFont(skin->stateTextFont());
    if (skin->titleTextColor()) m_titleLable->setTextColor(skin->titleTextColor());
    if (skin->titleTextFont()) m_titleLable->setFont(skin->titleTextFont());

    // An image sequence: [seconds, frame size, frames...].
    if (const Array* frames = skin->arRefreshingImage().array(); frames && frames->size() > 2) {
        const Value& seconds = (*frames)[0];
        auto size = (*frames)[1].objectAs<CSizeValue>();
        if (seconds.isNumber() && size) {
            std::vector<std::shared_ptr<UIImage>> images;
            for (size_t i = 2; i < frames->size(); ++i) {
                if (auto image = (*frames)[i].objectAs<UIImage>()) images.push_back(image);
            }
            auto sequence = std::make_shared<UIImageView>();
            sequence->setFrame({{0, 0}, size->size()});
            sequence->setBackgroundColor(UIColor::clearColor());
            sequence->setAnimationDuration(seconds.doubleValue());
            sequence->setAnimationImages(std::move(images));
            m_refreshingAnimatedType = 2;
            // setRefreshingView hides the sequence and puts it where the grey spinner stood,
            // removing the spinner.
            setRefreshingView(sequence);
        }
    }
    if (skin->refreshIndicatorImage()) {
        // At build time the indicator is always the arrow image view, so this cast finds it.
        if (auto* arrow = dynamic_cast<UIImageView*>(m_refreshIndicatorView.get())) {
            arrow->setImage(skin->refreshIndicatorImage());
        }
    }
    setStateTextAlignment(static_cast<NSTextAlignment>(skin->stateTextAlignment()));
}

// A key with no text gives an empty string.
std::string CRefreshHeaderView::statusText(const char* key) const {
    const Value* text = m_statusTexts.find(key);
    return text ? text->stringValue() : std::string();
}

// --- Refreshing ------------------------------------------------------------------------

void CRefreshHeaderView::beginRefreshing() {
    // The guard means the delegate hears BeginRefreshing once per refresh; showRefreshing alone
    // changes only the look.
    if (isRefreshing()) return;
    showRefreshing();
    sendOptional(
        m_delegate, CRefreshHeaderViewDelegateOp::BeginRefreshing,
        [this](CRefreshHeaderViewDelegate& d) { d.refreshHeaderViewBeginRefreshing(*this); });
}

void CRefreshHeaderView::showRefreshing() {
    if (isRefreshing()) return;
    m_stateLable->setText(statusText(kStatusTextRefresh));
    // From Pull the inset opens here; from Ready, refreshHeaderViewDidScroll opens it after this
    // call, or its Refreshing case opens it on the next offset change.
    if (m_refreshingState == Pull) addTopInsets();
    m_refreshingState = Refreshing;
    if (m_refreshIndicatorView) m_refreshIndicatorView->setHidden(true);
    if (m_refreshingView) m_refreshingView->setHidden(false);
    spinRefreshingView(true);
}

void CRefreshHeaderView::endRefreshing() {
    // With the inset open, the completion of subtractTopInsets picks Pull or Ending; without it
    // the state goes straight to Ending, which refreshHeaderViewDidScroll turns back to Pull near
    // rest.
    if (!isRefreshing()) return;
    if (m_addedTopInset) {
        subtractTopInsets();
    } else {
        m_refreshingState = Ending;
    }
    if (m_refreshIndicatorView) m_refreshIndicatorView->setHidden(false);
    if (m_refreshingView) m_refreshingView->setHidden(true);
    spinRefreshingView(false);
    // The last-update line changes only when the delegate answers LastUpdateTime, and before
    // RefreshingEnded is sent.
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(CRefreshHeaderViewDelegateOp::LastUpdateTime)) {
        setLastUpdateTime(delegate->refreshHeaderViewLastUpdateTime(*this));
    }
    sendOptional(
        m_delegate, CRefreshHeaderViewDelegateOp::RefreshingEnded,
        [this](CRefreshHeaderViewDelegate& d) { d.refreshHeaderViewRefreshingEnded(*this); });
}

// Back to Pull with the arrow unturned, undoing any half-turn made by turnIndicator.
void CRefreshHeaderView::reset() {
    m_stateLable->setText(statusText(kStatusTextPull));
    if (m_refreshIndicatorView) m_refreshIndicatorView->setTransform(CGAffineTransformIdentity);
    m_refreshingState = Pull;
}

void CRefreshHeaderView::turnIndicator(CGFloat angle) {
    auto indicator = m_refreshIndicatorView;
    if (!indicator) return;
    // The turn adds to the current transform, so a turn by pi and a later turn by minus pi bring
    // the arrow back.
    UIView::animateWithDuration(kInsetDuration, [indicator, angle] {
        indicator->setTransform(CGAffineTransformRotate(indicator->transform(), angle));
    });
}

void CRefreshHeaderView::refreshHeaderViewDidScroll(UIScrollView& scrollView) {
    // a is how far the content is pulled past the top edge without the strip: 0 at rest, negative
    // when pulled. With inset 124 that includes an open strip of 60, an offset of -124 gives a = 0
    // - 60 = -60.
    const CGFloat h = m_refreshHeadViewHeight;
    const CGFloat threshold = m_refreshHeadViewThreshold;
    CGFloat a = scrollView.contentOffset().y + scrollView.contentInset().top;
    if (m_addedTopInset && !m_subtractingTopInset) a -= h;
    const bool dragging = scrollView.isDragging();
    // H is the header's own height, the scroll view's height when placed in a plain scroll view.
    const CGFloat H = bounds().size.height;

    // Example: H 500, h 60, a -100 gives y -540, so the strip spans -100 to -40, the top of what
    // shows; between -h and h the frame is left where it is.
    if (m_presentType == 1) {
        // The strip stays pinned to the top of what shows once the pull passes its height.
        if (a <= -h) {
            setFrame({{frame().origin.x, -H - (std::fabs(a) - h)}, frame().size});
        } else if (a >= h) {
            setFrame({{frame().origin.x, -H}, frame().size});
        }
    }
    // Type 1 turns the arrow with the pull by -20πa/H; a of -50 with H 500 gives 2π, one full
    // turn.
    if (m_refreshIndicatorAnimatedType == 1 && a < 0 && !isRefreshing() && H != 0 &&
        m_refreshIndicatorView) {
        m_refreshIndicatorView->setTransform(
            CGAffineTransformMakeRotation(a * -2 * std::numbers::pi * 10 / H));
    }

    switch (m_refreshingState) {
        case Pull:
            // Ready needs a finger still dragging past the threshold; type 0 flips the arrow by a
            // half-turn.
            if (a < -threshold && dragging) {
                m_refreshingState = Ready;
                m_stateLable->setText(statusText(kStatusTextReady));
                if (m_refreshIndicatorAnimatedType == 0) turnIndicator(std::numbers::pi);
            }
            break;
        case Ready:
            if (a >= -threshold && dragging) {
                m_refreshingState = Pull;
                m_stateLable->setText(statusText(kStatusTextPull));
                if (m_refreshIndicatorAnimatedType == 0) turnIndicator(-std::numbers::pi);
            }
            // Letting go in Ready starts the refresh; the inset opens here only when the content
            // is already back inside the threshold.
            if (a < 0 && !dragging) {
                beginRefreshing();
                if (a > -threshold) addTopInsets();
                // The BeginRefreshing message is still sent, then endRefreshing closes any inset
                // just opened.
                if (m_endRefreshingImmediately) endRefreshing();
            }
            break;
        case Refreshing:
            if (!m_addedTopInset) addTopInsets();
            break;
        case Ending:
            // Example with kRestSlack 5: a of -4 resets, a of -6 waits for a later offset change.
            if (a >= -kRestSlack) reset();
            break;
        default:
            break;
    }
}

// In type 2 the superview is the table's background view, so the table kept by addBehindTableView
// takes the inset instead.
UIScrollView* CRefreshHeaderView::insetScrollView() const {
    if (m_presentType == 2) return m_tableView.lock().get();
    return dynamic_cast<UIScrollView*>(superview());
}

// The flag is set before the scroll view check, so without a scroll view the strip still counts as
// open until subtractTopInsets clears it.
void CRefreshHeaderView::addTopInsets() {
    if (m_addedTopInset) return;
    UIScrollView* scroll = insetScrollView();
    m_addedTopInset = true;
    // A strip never laid out gets its frames first, so the refreshing view has a place.
    if (CGRectIsEmpty(m_headContentView->frame())) reLayout();
    if (!scroll) return;
    const CGFloat h = m_refreshHeadViewHeight;
    // A bounce under way would carry the content past the opened strip to the old edge.
    if (!scroll->isDragging()) scroll->stopScrolling();
    // The offset moves to -insets.top so the whole opened strip shows.
    UIView::animateWithDuration(kInsetDuration, [scroll, h] {
        UIEdgeInsets insets = scroll->contentInset();
        insets.top += h;
        scroll->setContentInset(insets);
        scroll->setContentOffset(CGPointMake(0, -insets.top));
    });
}

// Blocks a second removal while one animates; meanwhile refreshHeaderViewDidScroll stops taking h
// off a.
void CRefreshHeaderView::subtractTopInsets() {
    if (m_subtractingTopInset) return;
    m_subtractingTopInset = true;
    UIScrollView* scroll = insetScrollView();
    // Weak references keep the completion from holding the header or the scroll view alive.
    std::weak_ptr<UIScrollView> weakScroll;
    if (scroll) {
        weakScroll = std::static_pointer_cast<UIScrollView>(scroll->shared_from_this());
    }
    const CGFloat h = m_refreshHeadViewHeight;
    std::weak_ptr<CRefreshHeaderView> self =
        std::static_pointer_cast<CRefreshHeaderView>(shared_from_this());
    UIView::animateWithDuration(
        kInsetDuration,
        [scroll, h] {
            if (!scroll) return;
            UIEdgeInsets insets = scroll->contentInset();
            insets.top -= h;
            scroll->setContentInset(insets);
            // Content left above the new edge follows it, unless a finger holds it.
            if (!scroll->isDragging() && scroll->contentOffset().y < -insets.top) {
                scroll->setContentOffset(CGPointMake(scroll->contentOffset().x, -insets.top));
            }
        },
        [self, weakScroll](bool) {
            auto header = self.lock();
            if (!header) return;
            header->m_addedTopInset = false;
            header->m_subtractingTopInset = false;
            auto scroll = weakScroll.lock();
            // A scroll view that has gone is not scrolled any more.
            if (!scroll || (scroll->contentOffset().y <= scroll->contentInset().top &&
                            !scroll->isDragging())) {
                header->reset();
            } else {
                header->m_refreshingState = Ending;
            }
        });
}

// Type 2 runs the image sequence, type 0 a spinner, type 1 an endless rotation of the layer at one
// turn a second; any other type does nothing.
void CRefreshHeaderView::spinRefreshingView(bool on) {
    UIView* view = m_refreshingView.get();
    if (!view) return;
    unsigned type = m_refreshingAnimatedType;
    if (type == 2) {
        if (auto* sequence = dynamic_cast<UIImageView*>(view)) {
            on ? sequence->startAnimating() : sequence->stopAnimating();
        }
        return;
    }
    if (type == 0) {
        if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(view)) {
            on ? spinner->startAnimating() : spinner->stopAnimating();
            return;
        }
        // A type 0 setting on a view that is not a spinner falls back to the rotation.
        type = 1;
    }
    if (type != 1) return;
    if (on) {
        auto turn = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
        turn->setFromValue(0.0);
        turn->setToValue(2 * std::numbers::pi);
        turn->setDuration(1);
        turn->setAutoreverses(false);
        turn->setRepeatCount(FLT_MAX);
        view->layer()->addAnimation(turn, kRotateAnimationKey);
    } else {
        view->layer()->removeAnimationForKey(kRotateAnimationKey);
    }
}

// --- Placement ---------------------------------------------------------------------------

void CRefreshHeaderView::observe(UIScrollView& scrollView) {
    // One scroll view at a time: the previous observer goes first, and the new one holds the
    // header weakly.
    stopObserving();
    m_observed = std::static_pointer_cast<UIScrollView>(scrollView.shared_from_this());
    std::weak_ptr<CRefreshHeaderView> self =
        std::static_pointer_cast<CRefreshHeaderView>(shared_from_this());
    m_observerToken = scrollView.addContentOffsetObserver([self](UIScrollView& scroll, CGPoint) {
        if (auto header = self.lock()) header->refreshHeaderViewDidScroll(scroll);
    });
}

void CRefreshHeaderView::stopObserving() {
    if (auto observed = m_observed.lock()) observed->removeContentOffsetObserver(m_observerToken);
    m_observed.reset();
    m_observerToken = 0;
}

void CRefreshHeaderView::willMoveToSuperview(UIView* newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    // Leaving a scroll view ends observation; didMoveToSuperview observes the next one.
    if (dynamic_cast<UIScrollView*>(superview())) stopObserving();
}

void CRefreshHeaderView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    UIView* parent = superview();
    if (!parent) {
        stopObserving();
        return;
    }
    // In a plain scroll view the header is as large as the scroll view and sits just above its
    // content, so only its bottom strip shows when pulled.
    if (auto* scroll = dynamic_cast<UIScrollView*>(parent)) {
        if (m_presentType == 2) {
            if (auto* table = dynamic_cast<UITableView*>(scroll)) {
                // Behind the rows, or inert when the table has nowhere to put it.
                addBehindTableView(
                    std::static_pointer_cast<UITableView>(table->shared_from_this()));
                return;
            }
        }
        // Observation starts before the frame is set, and the frame is set on every move into a
        // scroll view.
        observe(*scroll);
        const CGSize size = scroll->frame().size;
        setFrame(CGRectMake(0, -size.height, size.width, size.height));
        return;
    }
    // Reached again after addBehindTableView puts the header into the background view, which
    // starts observing the table.
    if (auto table = m_tableView.lock()) observe(*table);
}

void CRefreshHeaderView::addBehindTableView(const std::shared_ptr<UITableView>& tableView) {
    if (!tableView || !tableView->backgroundView()) return;
    // Set before addSubview, because addSubview runs didMoveToSuperview again and that call
    // observes m_tableView.
    m_tableView = tableView;
    const CGSize size = tableView->frame().size;
    tableView->backgroundView()->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    // Example: h 60 and height 500 give y -440, so the strip covers 0 to 60 of the background
    // view, behind the first rows.
    setFrame(CGRectMake(0, m_refreshHeadViewHeight - size.height, size.width, size.height));
}

// --- Layout ------------------------------------------------------------------------------

void CRefreshHeaderView::layoutSubviews() {
    // The Ending state also shows the refreshing text.
    UIView::layoutSubviews();
    // The status line says what the present state is.
    const char* key = m_refreshingState == Pull    ? kStatusTextPull
                      : m_refreshingState == Ready ? kStatusTextReady
                                                   : kStatusTextRefresh;
    m_stateLable->setText(statusText(key));
    reLayout();
}

void CRefreshHeaderView::reLayout() {
    // The brand area takes everything above the strip, which keeps the bottom h points.
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    const CGFloat h = m_refreshHeadViewHeight;
    m_brandContentView->setFrame(CGRectMake(0, 0, W, H - h));
    m_headContentView->setFrame(CGRectMake(0, CGRectGetMaxY(m_brandContentView->frame()), W, h));
    const CGFloat stripWidth = m_headContentView->frame().size.width;

    const CGSize S = NSStringExtend::stringSizeWithFont(kStatusSample, m_stateLable->font());
    const CGSize T = m_titleLable->text().empty() ? CGSize{}
                                                  : NSStringExtend::stringSizeWithFont(
                                                        m_titleLable->text(), m_titleLable->font());
    // The indicator may be turned: it is placed by its centre and untransformed size.
    UIView* indicator = m_refreshIndicatorView.get();
    const CGSize indicatorSize = indicator ? indicator->bounds().size : CGSize{};
    CGFloat indicatorRight = 0;
    // Centres indicator, gap and text as one group: strip 320, indicator 40, text 84 give left 88,
    // indicatorRight 128 and text at 148.
    const auto placeIndicator = [&](CGFloat textWidth) {
        const CGFloat left = (stripWidth - (indicatorSize.width + textWidth + kTextGap)) * 0.5;
        indicatorRight = left + indicatorSize.width;
        if (indicator) indicator->setCenter(CGPointMake(left + indicatorSize.width * 0.5, h * 0.5));
    };

    CGRect state = m_stateLable->frame();
    if (hiddenTitle()) {
        placeIndicator(S.width);
        state.origin.x = indicatorRight + kTextGap;
        state.origin.y = h * 0.5 - state.size.height * 0.5;
        m_stateLable->setFrame(state);
    } else {
        placeIndicator(std::max(S.width, T.width));
        CGRect title = m_titleLable->frame();
        title.origin.x = indicatorRight + kTextGap;
        // Any alignment but left centres the status line on the title's midpoint; left lines up
        // their left edges.
        if (m_stateLable->textAlignment() != NSTextAlignment::Left) {
            state.origin.x = CGRectGetMidX(title) - state.size.width * 0.5;
        } else {
            state.origin.x = title.origin.x;
        }
        // Both lines and the gap are centred vertically in the strip, using the sample's height
        // for the status line.
        state.origin.y = (h - S.height - T.height - kLineGap) * 0.5;
        m_stateLable->setFrame(state);
        title.origin.y = CGRectGetMaxY(state) + kLineGap;
        m_titleLable->setFrame(title);
    }
    // The refreshing view shares the indicator's centre, so one shows in place of the other.
    if (m_refreshingView && indicator) m_refreshingView->setCenter(indicator->center());
}

// --- Last update line --------------------------------------------------------------------

void CRefreshHeaderView::setLastUpdateTime(const Value& value) {
    // Strings are shown as given and dates formatted; any other value leaves the line unchanged.
    if (const std::string* text = value.string()) {
        m_titleLable->setText(lastUpdateLine(m_titlePrefixText, *text));
    } else if (const Date* date = value.date()) {
        m_titleLable->setText(
            lastUpdateLine(m_titlePrefixText, NSDateExtend::toStringDate(*date, kDateFormat)));
    }
}

// Swaps the old prefix for the new one inside the line already shown, so the time text stays.
void CRefreshHeaderView::setTitlePrefixText(const std::string& prefix) {
    if (prefix == m_titlePrefixText) return;
    Dictionary replacement;
    replacement.set(m_titlePrefixText, prefix);
    m_titleLable->setText(NSStringExtend::replaceString(m_titleLable->text(), replacement));
    m_titlePrefixText = prefix;
}

// --- Look --------------------------------------------------------------------------------

bool CRefreshHeaderView::hiddenTitle() const {
    // Hidden-ness is the label's own state, so the skin and the setter agree on it.
    return m_titleLable->isHidden();
}

void CRefreshHeaderView::setHiddenTitle(bool hidden) {
    if (hidden == m_titleLable->isHidden()) return;
    m_titleLable->setHidden(hidden);
    setNeedsLayout();
}

NSTextAlignment CRefreshHeaderView::stateTextAlignment() const {
    return m_stateLable->textAlignment();
}

void CRefreshHeaderView::setStateTextAlignment(NSTextAlignment alignment) {
    if (alignment == m_stateLable->textAlignment()) return;
    m_stateLable->setTextAlignment(alignment);
    setNeedsLayout();
}

std::shared_ptr<UIFont> CRefreshHeaderView::stateTextFont() const {
    return m_stateLable->font();
}

void CRefreshHeaderView::setStateTextFont(std::shared_ptr<UIFont> font) {
    if (font == m_stateLable->font()) return;
    m_stateLable->setFont(std::move(font));
    setNeedsLayout();
}

std::shared_ptr<UIFont> CRefreshHeaderView::titleTextFont() const {
    return m_titleLable->font();
}

void CRefreshHeaderView::setTitleTextFont(std::shared_ptr<UIFont> font) {
    if (font == m_titleLable->font()) return;
    m_titleLable->setFont(std::move(font));
    setNeedsLayout();
}

std::shared_ptr<UIColor> CRefreshHeaderView::stateTextColor() const {
    return m_stateLable->textColor();
}

void CRefreshHeaderView::setStateTextColor(std::shared_ptr<UIColor> color) {
    m_stateLable->setTextColor(std::move(color));
}

std::shared_ptr<UIColor> CRefreshHeaderView::titleTextColor() const {
    return m_titleLable->textColor();
}

void CRefreshHeaderView::setTitleTextColor(std::shared_ptr<UIColor> color) {
    m_titleLable->setTextColor(std::move(color));
}

// The new view takes the old one's centre and its place in the same parent; with no old view the
// new one is added nowhere, and with no new view the old one is just removed.
void CRefreshHeaderView::replaceView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view) {
    if (view == slot) return;
    std::shared_ptr<UIView> old = std::move(slot);
    slot = view;
    if (view && old) {
        view->setCenter(old->center());
        if (UIView* parent = old->superview()) parent->insertSubviewBelow(view, old.get());
    }
    if (old) old->removeFromSuperview();
}

void CRefreshHeaderView::setRefreshingView(std::shared_ptr<UIView> view) {
    // A new refreshing view starts hidden until showRefreshing shows it.
    if (view && view != m_refreshingView) view->setHidden(true);
    replaceView(m_refreshingView, std::move(view));
}

void CRefreshHeaderView::setRefreshIndicatorView(std::shared_ptr<UIView> view) {
    replaceView(m_refreshIndicatorView, std::move(view));
}

// Any type change puts a fresh grey spinner in place of the refreshing view set before.
void CRefreshHeaderView::setRefreshingAnimatedType(unsigned type) {
    m_refreshingAnimatedType = type;
    setRefreshingView(greyIndicator());
}

// The height also sets the inset added while refreshing and the amount refreshHeaderViewDidScroll
// takes off a.
void CRefreshHeaderView::setRefreshHeadViewHeight(CGFloat height) {
    m_refreshHeadViewHeight = height;
    setNeedsLayout();
}

// Read only by refreshHeaderViewDidScroll: how far past rest a drag must pull to reach Ready.
void CRefreshHeaderView::setRefreshHeadViewThreshold(CGFloat threshold) {
    m_refreshHeadViewThreshold = threshold;
    setNeedsLayout();
}
