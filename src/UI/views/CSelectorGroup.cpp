/*
 * Builds one selector per title and points each one's touch-up-inside at the group.
 * selectorTouchUpInside then applies the single or multiple rule and sends value-changed.
 * m_curSelectedSelector tracks the single choice: the touch path and setSelectedForSelectorAtIndex
 * both keep it, and currentSelectedIndex reads it. Layout counts items per row from the widest
 * item's fit size and the group's width, and fitSize uses the same count, so both depend on the
 * bounds width at the time of the call. testViewWithFrame builds a scroll view of sample signs,
 * selectors and groups.
 */
#include "CSelectorGroup.h"

#include <algorithm>
#include <cmath>

#include "UIColorExtend.h"
#include "UIFont.h"

// Passing no head image makes the other constructor draw radios or check boxes by the type.
CSelectorGroup::CSelectorGroup(CGRect frame, const std::vector<std::string>& titles, int type)
    : CSelectorGroup(frame, titles, nullptr, nullptr, type) {}

CSelectorGroup::CSelectorGroup(CGRect frame, const std::vector<std::string>& titles,
                               std::shared_ptr<UIImage> headImage,
                               std::shared_ptr<UIImage> highlightedImage, int type)
    : UIControl(frame), m_type(type) {
    for (size_t i = 0; i < titles.size(); ++i) {
        std::shared_ptr<CSelector> item;
        // Only the head image decides; a null highlighted image still gives image signs.
        if (headImage) {
            item = std::make_shared<CSelector>(CGRect{}, titles[i], headImage, highlightedImage);
        } else {
            // m_type is set in the initializer list before this loop, so isMultiple already
            // answers for this group here.
            item = std::make_shared<CSelector>(
                CGRect{}, titles[i],
                isMultiple() ? SelectorSignTypeCheckBox : SelectorSignTypeRadio);
        }
        // Items leave their selected state to the group: a touch ending inside only fires
        // touch-up-inside, and selectorTouchUpInside applies the rule.
        item->setChangeSelectedStateWhenTouchUpInside(false);
        // The tag is the item's index, and currentSelectedIndex answers it.
        item->setTag(static_cast<long>(i));
        // The item reaches the group through its superview, so that an item outliving the
        // group reports to nobody.
        item->addTarget(
            this,
            UIControlAction{"selectorTouchUpInside:",
                            [](UIControl& sender, UIEvent*) {
                                auto* group = dynamic_cast<CSelectorGroup*>(sender.superview());
                                if (group)
                                    group->selectorTouchUpInside(static_cast<CSelector&>(sender));
                            }},
            UIControlEventTouchUpInside);
        // The item is both a subview, which the target lambda relies on, and an entry in
        // m_selectors, whose order gives the tags, the layout and selectedIndexSet.
        addSubview(item);
        m_selectors.push_back(std::move(item));
    }
}

void CSelectorGroup::setAutoArrange(bool autoArrange) {
    m_autoArrange = autoArrange;
    // The row count depends on this flag, so frames are redone on the next layout.
    setNeedsLayout();
}

void CSelectorGroup::setAlign(unsigned align) {
    m_align = align;
    for (auto& item : m_selectors) item->setAlign(align);
}

void CSelectorGroup::setDirection(unsigned direction) {
    m_direction = direction;
    for (auto& item : m_selectors) item->setDirection(direction);
}

void CSelectorGroup::setRenderColor(std::shared_ptr<UIColor> color) {
    m_renderColor = std::move(color);
    for (auto& item : m_selectors) item->setRenderColor(m_renderColor);
}

void CSelectorGroup::setTitleLabelFont(std::shared_ptr<UIFont> font) {
    // The font is not kept; it changes the items' fit sizes and so the column widths, hence the
    // new layout.
    for (auto& item : m_selectors) item->setTitleLabelFont(font);
    setNeedsLayout();
}

void CSelectorGroup::setEnabled(bool enabled) {
    UIControl::setEnabled(enabled);
    for (auto& item : m_selectors) item->setEnabled(enabled);
}

// Example: items fitting 80×20 and 120×18 give 120×20, so every cell is sized for the largest
// item.
CGSize CSelectorGroup::calculateFitItemSize() const {
    CGSize size{0, 0};
    for (const auto& item : m_selectors) {
        const CGSize fit = item->fitSize();
        size.width = std::max(size.width, fit.width);
        size.height = std::max(size.height, fit.height);
    }
    return size;
}

int CSelectorGroup::calculateSuitableItemNumberPerLineWithItemWidth(float itemWidth) const {
    const int n = static_cast<int>(m_selectors.size());
    // Each item claims its width plus kItemSpacing; example: 400 points wide with 80-point items
    // gives 400 / 100 = 4 a row.
    const double room = bounds().size.width / (static_cast<double>(itemWidth) + kItemSpacing);
    // Truncated toward zero; a group too narrow for one item still holds one a row.
    int k = std::isfinite(room) && room >= 1 ? static_cast<int>(std::min(room, 1e6)) : 1;
    // With n items and k a row, r is the size of a short last row; zero means all rows are full
    // and k is kept.
    const int r = n % k;
    if (r < 1) return k;
    const int rows = (n + k - 1) / k;
    // Moves items from the full rows to the last so that rows differ as little as the count
    // allows. Example: 7 items, k 6: r 1, 2 rows, 6 − 5 / 2 = 4, giving rows of 4 and 3 instead of
    // 6 and 1.
    return k - (k - r) / rows;
}

int CSelectorGroup::itemsPerRow() const {
    // Without auto arrange each item takes its own row.
    if (!m_autoArrange) return 1;
    return calculateSuitableItemNumberPerLineWithItemWidth(
        static_cast<float>(calculateFitItemSize().width));
}

CGSize CSelectorGroup::fitSize() const {
    // Without this return an empty group would give zero rows and a height of minus one row gap.
    if (m_selectors.empty()) return CGSize{0, 0};
    const CGSize item = calculateFitItemSize();
    const int n = static_cast<int>(m_selectors.size());
    const int k = itemsPerRow();
    // Rows round up: 5 items at 3 a row give 2 rows, so the height is 2 item heights plus one
    // kRowGap.
    const int rows = (k + n - 1) / k;
    // The width is taken as given, so the height is right only once the group already has its
    // final width.
    return CGSizeMake(bounds().size.width, rows * item.height + (rows - 1) * kRowGap);
}

void CSelectorGroup::layoutSubviews() {
    UIControl::layoutSubviews();
    if (m_selectors.empty()) return;
    const int n = static_cast<int>(m_selectors.size());
    const int k = itemsPerRow();
    const int rows = (k + n - 1) / k;
    // Cells split the bounds evenly, row by row, and the gaps that fitSize added end up inside the
    // cells. Example: 5 items, 3 a row, 300×50: cells 100×25, and item 4 sits at (100, 25).
    const CGFloat cw = bounds().size.width / k;
    const CGFloat rh = bounds().size.height / rows;
    for (int i = 0; i < n; ++i)
        m_selectors[i]->setFrame(CGRectMake(cw * (i % k), rh * (i / k), cw, rh));
}

void CSelectorGroup::selectorTouchUpInside(CSelector& selector) {
    if (isMultiple()) {
        selector.setSelected(!selector.isSelected(), m_changeStateAnimated);
    } else {
        // Touching the selected radio again changes nothing and sends no event, so a single choice
        // cannot be cleared by touch.
        if (&selector == m_curSelectedSelector) return;
        // The previous item is cleared before the new one is set.
        if (m_curSelectedSelector) m_curSelectedSelector->setSelected(false, m_changeStateAnimated);
        m_curSelectedSelector = &selector;
        selector.setSelected(true, m_changeStateAnimated);
    }
    // Sent once under either rule, after the states have changed, so listeners read the new
    // selection.
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void CSelectorGroup::setSelectedForSelectorAtIndex(bool selected, int index, bool animated) {
    if (index < 0 || index >= static_cast<int>(m_selectors.size())) return;
    CSelector* item = m_selectors[index].get();
    if (isMultiple()) {
        item->setSelected(selected, animated);
        return;
    }
    if (selected) {
        // The previous choice is cleared only when another item is chosen; choosing the current
        // one again just sets it once more.
        if (m_curSelectedSelector && m_curSelectedSelector != item)
            m_curSelectedSelector->setSelected(false, animated);
        item->setSelected(true, animated);
        m_curSelectedSelector = item;
    } else if (item == m_curSelectedSelector) {
        item->setSelected(false, animated);
        m_curSelectedSelector = nullptr;
    }
}

std::shared_ptr<NSMutableIndexSet> CSelectorGroup::selectedIndexSet() const {
    auto set = NSMutableIndexSet::indexSet();
    // Reads each item's own state, so it also reflects states set on the items directly.
    for (size_t i = 0; i < m_selectors.size(); ++i)
        if (m_selectors[i]->isSelected()) set->addIndex(i);
    return set;
}

unsigned CSelectorGroup::currentSelectedIndex() const {
    // Answers from the tracked pointer, not from the items' states.
    if (isMultiple() || !m_curSelectedSelector) return kNoSelection;
    return static_cast<unsigned>(m_curSelectedSelector->tag());
}

namespace {

constexpr CGFloat kSelectorDemoMargin = 10;
constexpr CGFloat kSelectorDemoRowGap = 20;
constexpr CGFloat kSelectorDemoSign = 22;
constexpr CGFloat kSelectorDemoSignPitch = 30;

const uint32_t kSelectorDemoColours[] = {0x16A085, 0x27AE60, 0x2980B9, 0x8E44AD,
                                         0x2C3E50, 0xF39C12, 0xD35400, 0xC0392B};

// Puts the group at y across the demo's width, as high as it needs; answers the y below it.
CGFloat selectorDemoPlaceGroup(UIScrollView& demo, const std::shared_ptr<CSelectorGroup>& group,
                               CGFloat y) {
    const CGFloat width = demo.bounds().size.width - 2 * kSelectorDemoMargin;
    // The frame first gets the final width and no height, because fitSize reads the group's
    // current width to count items a row; the second call then sets the fitting height.
    group->setFrame(CGRectMake(kSelectorDemoMargin, y, width, 0));
    group->setFrame(CGRectMake(kSelectorDemoMargin, y, width, group->fitSize().height));
    demo.addSubview(group);
    return y + group->frame().size.height + kSelectorDemoRowGap;
}

}  // namespace

std::shared_ptr<UIScrollView> CSelectorGroup::testViewWithFrame(CGRect frame) {
    auto demo = std::make_shared<UIScrollView>(frame);
    demo->setBackgroundColor(UIColor::whiteColor());
    const CGFloat width = frame.size.width;
    CGFloat y = kSelectorDemoRowGap;

    // The signs: a column per state (selected, highlighted, disabled as bits), a row per
    // colour, check boxes above radios.
    const size_t colours = std::size(kSelectorDemoColours);
    // Holds both blocks: 2 × 8 colours × 30 points plus a 20-point gap between check boxes and
    // radios, 500 points in all.
    auto matrix = std::make_shared<UIView>(
        CGRectMake(0, y, width, 2 * colours * kSelectorDemoSignPitch + kSelectorDemoRowGap));
    matrix->setBackgroundColor(UIColor::whiteColor());
    matrix->setAccessibilityLabel("sign matrix");
    for (unsigned type : {SelectorSignTypeCheckBox, SelectorSignTypeRadio}) {
        for (size_t c = 0; c < colours; ++c) {
            // Radios start one block lower: 8 × 30 + 20 = 260 points, then 30 points a colour.
            const CGFloat rowY = (type * (colours * kSelectorDemoSignPitch + kSelectorDemoRowGap)) +
                                 c * kSelectorDemoSignPitch;
            // Bit 1 is selected, bit 2 highlighted, bit 4 disabled; example: state 5 is a
            // selected, disabled sign at x 20 + 5 × 30 = 170.
            for (unsigned state = 0; state < 8; ++state) {
                auto sign = std::make_shared<CSelectorSignView>(
                    CGRectMake(2 * kSelectorDemoMargin + state * kSelectorDemoSignPitch, rowY,
                               kSelectorDemoSign, kSelectorDemoSign),
                    type);
                sign->setRenderColor(UIColorExtend::colorWithHex(kSelectorDemoColours[c]));
                sign->setSelected((state & 1) != 0);
                sign->setHighlighted((state & 2) != 0);
                sign->setEnabled((state & 4) == 0);
                matrix->addSubview(sign);
            }
        }
    }
    demo->addSubview(matrix);
    y += matrix->frame().size.height + kSelectorDemoRowGap;

    // Image signs, one choice and several.
    const std::vector<std::string> testGroup(5, "test group");
    // The same five titles with image signs, first under a single choice, then a multiple one.
    y = selectorDemoPlaceGroup(
        *demo,
        std::make_shared<CSelectorGroup>(
            CGRect{}, testGroup, UIImage::imageNamed("unselect_unique.png"),
            UIImage::imageNamed("select_unique.png"), SelectorGroupTypeSingle),
        y);
    y = selectorDemoPlaceGroup(
        *demo,
        std::make_shared<CSelectorGroup>(
            CGRect{}, testGroup, UIImage::imageNamed("unselect_multiple.png"),
            UIImage::imageNamed("select_multiple.png"), SelectorGroupTypeMultiple),
        y);

    // Sign widths 0 to 30 under each alignment.
    for (int i = 0; i < 8; ++i) {
        // Over i the widths run 0, 10, 20, 30 twice and the alignments 0, 0, 1, 1, 2, 2, 3, 3;
        // example: i 5 is a radio of width 10 aligned right.
        const float signWidth = static_cast<float>((i % 4) * 10);
        const unsigned align = static_cast<unsigned>(i / 2);
        auto selector = std::make_shared<CSelector>(
            CGRectMake(kSelectorDemoMargin, y, width - 2 * kSelectorDemoMargin, 30),
            "width " + std::to_string(static_cast<int>(signWidth)) + ", align " +
                std::to_string(align),
            i % 2 == 0 ? SelectorSignTypeCheckBox : SelectorSignTypeRadio);
        selector->setSignViewWidth(signWidth);
        selector->setAlign(align);
        demo->addSubview(selector);
        y += 30 + kSelectorDemoRowGap;
    }

    // Groups of 1 to 11 numbered items, one choice and several in turn.
    for (int count = 1; count <= 11; ++count) {
        std::vector<std::string> titles;
        for (int i = 1; i <= count; ++i) titles.push_back(std::to_string(i));
        // Odd counts make single choices and even counts multiple ones.
        auto group = std::make_shared<CSelectorGroup>(
            CGRect{}, titles, count % 2 == 1 ? SelectorGroupTypeSingle : SelectorGroupTypeMultiple);
        group->setRenderColor(UIColorExtend::colorWithHex(0x2ECC71));
        y = selectorDemoPlaceGroup(*demo, group, y);
    }

    // Title fonts of 14 to 23 points.
    for (int size = 14; size <= 23; ++size) {
        auto group = std::make_shared<CSelectorGroup>(
            CGRect{}, std::vector<std::string>{"早班", "中班", "晚班", "休息"},
            size % 2 == 0 ? SelectorGroupTypeSingle : SelectorGroupTypeMultiple);
        // Set before placing, so that fitSize measures the titles in the new font.
        group->setTitleLabelFont(UIFont::systemFontOfSize(size));
        y = selectorDemoPlaceGroup(*demo, group, y);
    }

    // Long titles, sign first and title first.
    const std::vector<std::string> longTitles{
        "门店陈列检查：货架、端架和收银台的陈列是否都符合本月的标准",
        "Shelf, end-cap and checkout displays all meet this month's standard"};
    for (unsigned direction : {SelectorDirectionSignFirst, SelectorDirectionTitleFirst}) {
        auto group =
            std::make_shared<CSelectorGroup>(CGRect{}, longTitles, SelectorGroupTypeMultiple);
        // Set before placing; titles this long leave room for one item a row.
        group->setDirection(direction);
        y = selectorDemoPlaceGroup(*demo, group, y);
    }

    // The content height is the y below the last group, so everything can scroll into view.
    demo->setContentSize(CGSizeMake(width, y));
    return demo;
}
