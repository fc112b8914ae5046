#pragma once
// The pull-to-refresh header of the lists. It sits above a scroll view's content (or
// behind a table's rows), watches the content offset and runs four states: pull (the
// content is dragged down), ready (dragged past the threshold), refreshing (the owner
// loads; the content may be held open by a larger top inset) and ending (the refresh is
// over, the content is on its way back). A strip along its bottom edge shows an indicator,
// a status line and the time of the last update; the area above the strip is free for the
// owner's decoration. Its look comes once, at creation, from the registered refresh-header
// skin.
//
// The header holds the scroll view it watches (and the table in placement 2) weakly and
// stops watching when it leaves them.

#include <memory>
#include <string>

#include "OptionalMethods.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIScrollView.h"
#include "UITableView.h"
#include "UIView.h"
#include "Value.h"

class CRefreshHeaderView;

// A size carried in a dynamic value (the frame size entry of a skin's image array).
class CSizeValue : public Object {
public:
    explicit CSizeValue(CGSize size) : m_size(size) {}
    std::string className() const override { return "NSValue"; }
    CGSize size() const { return m_size; }

private:
    CGSize m_size;
};

enum class CRefreshHeaderViewDelegateOp {
    LastUpdateTime,
    BeginRefreshing,
    RefreshingEnded,
};

// Every operation is optional: declare the ones answered with setResponds.
class CRefreshHeaderViewDelegate : public OptionalMethods<CRefreshHeaderViewDelegateOp> {
public:
    // A text or a date for the last-update line; anything else leaves the line as it is.
    virtual Value refreshHeaderViewLastUpdateTime(CRefreshHeaderView& /*header*/) { return {}; }
    // The user let go past the threshold: the owner starts loading.
    virtual void refreshHeaderViewBeginRefreshing(CRefreshHeaderView& /*header*/) {}
    virtual void refreshHeaderViewRefreshingEnded(CRefreshHeaderView& /*header*/) {}
};

class CRefreshHeaderView : public UIView {
public:
    enum State : unsigned { Pull = 0, Ready = 1, Refreshing = 2, Ending = 3 };

    static constexpr const char* kStatusTextPull = "RefreshHeaderViewStatusTextPull";
    static constexpr const char* kStatusTextReady = "RefreshHeaderViewStatusTextReady";
    static constexpr const char* kStatusTextRefresh = "RefreshHeaderViewStatusTextRefresh";
    static constexpr const char* kRotateAnimationKey = "RefreshingViewRotate";
    // Inset changes take this long.
    static constexpr double kInsetDuration = 0.3;

    explicit CRefreshHeaderView(CGRect frame = CGRect{});
    // A header of zero frame with the delegate.
    explicit CRefreshHeaderView(std::weak_ptr<CRefreshHeaderViewDelegate> delegate);
    ~CRefreshHeaderView() override;

    std::string className() const override { return "CRefreshHeaderView"; }

    // --- Refreshing ------------------------------------------------------------------
    // As if the user had let go: showRefreshing, then the delegate hears of it.
    void beginRefreshing();
    // The refreshing look without telling the delegate (an owner that loads by itself).
    void showRefreshing();
    void endRefreshing();
    void reset();
    bool isRefreshing() const { return m_refreshingState == Refreshing; }
    unsigned refreshingState() const { return m_refreshingState; }
    // One step of the state machine on the scroll view's present offset.
    void refreshHeaderViewDidScroll(UIScrollView& scrollView);
    void addTopInsets();
    void subtractTopInsets();
    void spinRefreshingView(bool on);
    // Placement 2: behind the table's rows, in its background view.
    void addBehindTableView(const std::shared_ptr<UITableView>& tableView);
    void reLayout();
    void layoutSubviews() override;

    // --- Last update line --------------------------------------------------------------
    // A text or a date (written "yyyy-MM-dd HH:mm:ss"); anything else changes nothing.
    void setLastUpdateTime(const Value& value);
    const std::string& titlePrefixText() const { return m_titlePrefixText; }
    void setTitlePrefixText(const std::string& prefix);

    // --- Look --------------------------------------------------------------------------
    bool hiddenTitle() const;
    void setHiddenTitle(bool hidden);
    NSTextAlignment stateTextAlignment() const;
    void setStateTextAlignment(NSTextAlignment alignment);
    std::shared_ptr<UIFont> stateTextFont() const;
    void setStateTextFont(std::shared_ptr<UIFont> font);
    std::shared_ptr<UIFont> titleTextFont() const;
    void setTitleTextFont(std::shared_ptr<UIFont> font);
    std::shared_ptr<UIColor> stateTextColor() const;
    void setStateTextColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> titleTextColor() const;
    void setTitleTextColor(std::shared_ptr<UIColor> color);

    const std::shared_ptr<UIView>& refreshingView() const { return m_refreshingView; }
    void setRefreshingView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& refreshIndicatorView() const { return m_refreshIndicatorView; }
    void setRefreshIndicatorView(std::shared_ptr<UIView> view);
    unsigned refreshingAnimatedType() const { return m_refreshingAnimatedType; }
    // Stores the type and puts a fresh grey activity indicator in the refreshing place.
    void setRefreshingAnimatedType(unsigned type);
    unsigned refreshIndicatorAnimatedType() const { return m_refreshIndicatorAnimatedType; }
    void setRefreshIndicatorAnimatedType(unsigned type) { m_refreshIndicatorAnimatedType = type; }
    unsigned presentType() const { return m_presentType; }
    void setPresentType(unsigned type) { m_presentType = type; }
    bool endRefreshingImmediately() const { return m_endRefreshingImmediately; }
    void setEndRefreshingImmediately(bool immediately) { m_endRefreshingImmediately = immediately; }

    CGFloat refreshHeadViewHeight() const { return m_refreshHeadViewHeight; }
    void setRefreshHeadViewHeight(CGFloat height);
    CGFloat refreshHeadViewThreshold() const { return m_refreshHeadViewThreshold; }
    void setRefreshHeadViewThreshold(CGFloat threshold);
    const Dictionary& statusTexts() const { return m_statusTexts; }
    void setStatusTexts(Dictionary texts) { m_statusTexts = std::move(texts); }

    const std::shared_ptr<UIView>& brandContentView() const { return m_brandContentView; }
    const std::shared_ptr<UIView>& headContentView() const { return m_headContentView; }
    const std::shared_ptr<UILabel>& stateLable() const { return m_stateLable; }
    const std::shared_ptr<UILabel>& titleLable() const { return m_titleLable; }
    bool addedTopInset() const { return m_addedTopInset; }
    bool subtractingTopInset() const { return m_subtractingTopInset; }
    std::shared_ptr<UITableView> tableView() const { return m_tableView.lock(); }

    const std::weak_ptr<CRefreshHeaderViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CRefreshHeaderViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    void willMoveToSuperview(UIView* newSuperview) override;
    void didMoveToSuperview() override;

private:
    void build();
    void applySkin();
    std::string statusText(const char* key) const;
    // The scroll view whose inset the header changes: the table in placement 2, else the
    // parent.
    UIScrollView* insetScrollView() const;
    void observe(UIScrollView& scrollView);
    void stopObserving();
    // Puts `view` in place of `slot`'s view.
    void replaceView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view);
    void turnIndicator(CGFloat angle);

    std::shared_ptr<UIView> m_refreshIndicatorView;
    std::shared_ptr<UIView> m_refreshingView;
    std::shared_ptr<UILabel> m_stateLable;
    std::shared_ptr<UILabel> m_titleLable;
    std::shared_ptr<UIView> m_headContentView;
    std::shared_ptr<UIView> m_brandContentView;
    std::string m_titlePrefixText;
    bool m_endRefreshingImmediately = false;
    bool m_addedTopInset = false;
    bool m_subtractingTopInset = false;
    Dictionary m_statusTexts;
    CGFloat m_refreshHeadViewHeight = 60;
    CGFloat m_refreshHeadViewThreshold = 65;
    unsigned m_refreshingState = Pull;
    unsigned m_presentType = 0;
    unsigned m_refreshingAnimatedType = 0;
    unsigned m_refreshIndicatorAnimatedType = 0;
    std::weak_ptr<CRefreshHeaderViewDelegate> m_delegate;
    std::weak_ptr<UITableView> m_tableView;
    std::string m_szTag;
    // The scroll view observed now and the observation's token.
    std::weak_ptr<UIScrollView> m_observed;
    int m_observerToken = 0;
};
