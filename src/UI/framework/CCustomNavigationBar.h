#pragma once
// The custom navigation bar that screens show instead of the platform's: a plain view with
// a stretchable background image and one item view per item; an item has up to three
// contents (left, centre, right). Each content sits in a holder inside the item view; when
// a long centre would run into the buttons it is squeezed between them, 5 points clear of
// each. The look follows the navigation-bar skin when one is registered.
//
// Item views are created with make_shared (their contents reach them through weak
// references). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "CCustomNavigationBarItemContent.h"
#include "UIImageView.h"
#include "UIView.h"

class CCustomNavigationBarItem;
class CCustomerNavigationBarItemView;

// The holder of one content's custom view inside an item view.
class CCustomNavigationBarItemContentView : public UIView {
public:
    using UIView::UIView;
    std::string className() const override { return "CCustomNavigationBarItemContentView"; }

    const std::shared_ptr<CCustomNavigationBarItemContent>& m_content() const { return m_c; }
    void setM_content(std::shared_ptr<CCustomNavigationBarItemContent> content) {
        m_c = std::move(content);
    }

private:
    std::shared_ptr<CCustomNavigationBarItemContent> m_c;
};

// The three contents of one item. Reading an empty slot makes its content on the spot (with
// the slot's position and the item view as delegate), so the getters never answer none.
class CCustomNavigationBarItem : public Object {
public:
    using ContentPtr = std::shared_ptr<CCustomNavigationBarItemContent>;

    std::string className() const override { return "CCustomNavigationBarItem"; }

    const ContentPtr& m_leftitemcontent();
    const ContentPtr& m_centeritemcontent();
    const ContentPtr& m_rightitemcontent();
    // Each puts the new content in the old one's place (position and item view); the old
    // content's view leaves the bar and the new one's shows.
    void setM_leftitemcontent(const ContentPtr& content);
    void setM_centeritemcontent(const ContentPtr& content);
    void setM_rightitemcontent(const ContentPtr& content);

    // A new content with the position and the item view as delegate.
    ContentPtr getNewItemContent(int32_t position) const;
    // The old content's view removed; the new content takes its position and delegate and
    // is shown; answers the new content.
    ContentPtr setNewItemContentWith(const ContentPtr& oldContent, const ContentPtr& newContent);

    // The item view showing the item (not owned).
    std::shared_ptr<CCustomerNavigationBarItemView> m_containview() const {
        return m_contain.lock();
    }
    void setM_containview(const std::shared_ptr<CCustomerNavigationBarItemView>& view);

private:
    const ContentPtr& slot(ContentPtr& content, int32_t position);
    void replaceSlot(ContentPtr& content, int32_t position, const ContentPtr& newContent);

    ContentPtr m_left;
    ContentPtr m_center;
    ContentPtr m_right;
    std::weak_ptr<CCustomerNavigationBarItemView> m_contain;
};

// The view of one item, as large as the bar's container; its subviews are the holders.
class CCustomerNavigationBarItemView : public UIView,
                                       public CustomNavigationBarItemContentDelegate {
public:
    // Space kept free at each side and between the centre and the buttons.
    static constexpr CGFloat kMargin = 5;

    using UIView::UIView;
    std::string className() const override { return "CCustomerNavigationBarItemView"; }

    const std::shared_ptr<CCustomNavigationBarItem>& m_item() const { return m_it; }
    // Keeps the item, becomes its view and makes the holders of its centre, left and right
    // contents, then fits the centre.
    void setM_item(std::shared_ptr<CCustomNavigationBarItem> item);

    // A holder for the content at its position (none for a left or right content without a
    // view, or a centre with neither view nor title).
    void createItemContent(const std::shared_ptr<CCustomNavigationBarItemContent>& content);
    // Squeezes the centre holder between the left and right holders when it reaches both.
    void fixItemContentWidth();

    void customNavigationBarItemContentModifyCustomViewPosition(
        CCustomNavigationBarItemContent& content, const std::shared_ptr<UIView>& view,
        int32_t position) override;
    void customNavigationBarItemContentModifyCustomViewWithWidth(
        CCustomNavigationBarItemContent& content, const std::shared_ptr<UIView>& view,
        CGFloat width) override;
    void customNavigationBarItemContentModifyTitle(
        CCustomNavigationBarItemContent& content, const std::optional<std::string>& title) override;
    void customNavigationBarItemContentIsEnableCustomView(CCustomNavigationBarItemContent& content,
                                                          bool enable) override;

    // The holder of the position (the last one counts); none.
    CCustomNavigationBarItemContentView* holderAt(int32_t position) const;

private:
    std::shared_ptr<CCustomNavigationBarItemContent> contentFor(
        CCustomNavigationBarItemContent& content) const;
    // The view's size limited to the item view less the margins.
    CGSize limitedSize(CGSize size) const;

    std::shared_ptr<CCustomNavigationBarItem> m_it;
};

class CCustomNavigationBar : public UIView {
public:
    static constexpr CGFloat kHeight = 44;
    static constexpr const char* kBackgroundImageName = "nav_navbg.png";

    explicit CCustomNavigationBar(CGRect frame = CGRect{});
    std::string className() const override { return "CCustomNavigationBar"; }

    const std::shared_ptr<UIImageView>& m_backgroundview() const { return m_background; }
    const std::shared_ptr<UIView>& m_containview() const { return m_contain; }
    std::shared_ptr<UIImage> m_backgroundimage() const { return m_background->image(); }
    void setM_backgroundimage(std::shared_ptr<UIImage> image);

    // The items of the item views, in order.
    std::vector<std::shared_ptr<CCustomNavigationBarItem>> m_arItem() const;
    // Removes the item views, then makes one per item.
    void setM_arItem(const std::vector<std::shared_ptr<CCustomNavigationBarItem>>& items);
    // The last item; none without items.
    std::shared_ptr<CCustomNavigationBarItem> m_topitem() const;

    // Below a 20-point status bar the background reaches up under it (from system 7, unless
    // the skin keeps it within the bar).
    void didMoveToSuperview() override;

private:
    std::shared_ptr<UIImageView> m_background;
    std::shared_ptr<UIView> m_contain;
};
