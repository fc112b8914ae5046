/*
 * Builds and lays out the table cells of a list without template. The factory constructs a cell
 * whose views follow from the row kind and title count, hooks the entry field's editing events to
 * the cell (which passes them on to its delegate), and then fills it through
 * updateContentWithType. That method stacks the title pairs down from a top margin, each pair as
 * tall as its taller wrapped text. It then places the entry field, head image, tick box and
 * spinner against the resulting height. cellHeightWithType repeats the same measuring from the
 * titles alone, using the same helpers for fonts, widths and the whole-width rule, so the two
 * heights agree.
 */
#include "CListRTCell.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"

namespace {

constexpr CGFloat kListRTCellMargin = 15;
constexpr CGFloat kListRTCellFirstFont = 16;
constexpr CGFloat kListRTCellOtherFont = 14;
constexpr CGFloat kListRTCellGap = 5;
constexpr CGFloat kListRTCellSelectorSide = 20;
constexpr CGFloat kListRTCellSelectorRoom = 35;
constexpr CGFloat kListRTCellDisclosureRoom = 21;

// The first title uses the 16-point font and every later title the 14-point font; measuring and
// labels both go through here, so they match.
std::shared_ptr<UIFont> listRTCellFont(size_t index) {
    return UIFont::systemFontOfSize(index == 0 ? kListRTCellFirstFont : kListRTCellOtherFont);
}

// The top margin that centres one line of the first title's font in a 44-point row (a line as
// text measures it, so that one line of a title fills exactly that height).
CGFloat listRTCellTopMargin() {
    const CGFloat line =
        NSStringExtend::charSizeWithFont(UIFont::systemFontOfSize(kListRTCellFirstFont)).height;
    // With one full line of height h, the margin is (44 − h) / 2. If a line measured 20, the
    // margin would be 12, and a one-pair row would come out as 12 + 20 + 12 = 44.
    return (CListRTCell::kMinHeight - line) / 2;
}

// The height of a title wrapped at the width; 0 for an empty one.
CGFloat listRTCellTextHeight(const std::string& text, size_t index, CGFloat width) {
    // An empty title measures 0, so a pair with both sides empty adds no line at all.
    if (text.empty()) return 0;
    // The width is clamped to at least 1, so a title area that is zero or negative on a narrow
    // cell never reaches the measuring.
    return NSStringExtend::stringSizeWithFont(
               text, listRTCellFont(index),
               CGSizeMake(std::max<CGFloat>(width, 1), NSStringExtend::kUnboundedHeight))
        .height;
}

// The title area's width for a row kind in a cell that wide.
CGFloat listRTCellTitleWidth(int type, bool withHeadImage, CGFloat cellWidth) {
    // Example: a 320-wide check row with a head image gives 320 − 30 = 290, then − 51 = 239, then
    // − 35 = 204.
    CGFloat width = cellWidth - 2 * kListRTCellMargin;
    if (withHeadImage) width -= CListRTCell::kHeadImageSide + kListRTCellMargin;
    if (type == CListRTCell::kCheckRow) width -= kListRTCellSelectorRoom;
    if (type == CListRTCell::kClickRow) width -= kListRTCellDisclosureRoom;
    return width;
}

// Whether the left title of a pair takes the whole width: its partner is there but empty, or
// it is the last title of a row without entry field.
bool listRTCellLeftTakesAll(int type, const std::vector<std::string>& titles, size_t i) {
    // {"A", ""} gives true at i = 0. For {"A", "B", "C"}, i = 2 gives true for a click row but
    // false for an entry row, where the field fills the right side.
    if (i + 1 < titles.size() && titles[i + 1].empty()) return true;
    return i + 1 == titles.size() && type != CListRTCell::kEntryRow;
}

const std::string& listRTCellTitle(const std::vector<std::string>& titles, size_t i) {
    // A static empty string, so the returned reference stays valid for indexes past the titles.
    static const std::string kNone;
    return i < titles.size() ? titles[i] : kNone;
}

}  // namespace

std::shared_ptr<CListRTCell> CListRTCell::initWithReuseIdentifier(
    const std::string& reuseIdentifier, int type, std::shared_ptr<UIImage> headImage,
    const std::vector<std::string>& titles, float segmentRate) {
    // The cell is built through make_shared first so that the weak pointers below can refer to it.
    auto cell = std::make_shared<CListRTCell>(reuseIdentifier, type, headImage != nullptr,
                                              titles.size(), segmentRate);
    if (cell->m_textField) {
        cell->m_textField->setDelegate(std::weak_ptr<UITextFieldDelegate>(cell));
        std::weak_ptr<CListRTCell> weakCell = cell;
        // The action captures the cell weakly. The field is owned by the cell, so a strong capture
        // would keep the cell alive through its own field.
        cell->m_textField->addTarget(cell.get(),
                                     UIControlAction{"textFieldValueChanged:",
                                                     [weakCell](UIControl&, UIEvent*) {
                                                         if (auto c = weakCell.lock())
                                                             c->textFieldValueChanged();
                                                     }},
                                     UIControlEventEditingChanged);
    }
    cell->updateContentWithType(type, std::move(headImage), titles, segmentRate);
    return cell;
}

CListRTCell::CListRTCell(const std::string& reuseIdentifier, int type, bool withHeadImage,
                         size_t titles, float segmentRate)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    // The cell answers only these three field callbacks: return, begin editing and end editing.
    UITextFieldDelegate::setResponds({UITextFieldDelegateOp::ShouldReturn,
                                      UITextFieldDelegateOp::DidBeginEditing,
                                      UITextFieldDelegateOp::DidEndEditing});
    // These frames are placeholders taken from the cell's bounds at construction.
    // updateContentWithType later resets the labels, the field and the vertical positions; the
    // tick box keeps its x from here.
    const CGFloat cellWidth = bounds().size.width;
    const CGFloat cellHeight = bounds().size.height;
    m_titleAreaW = listRTCellTitleWidth(type, withHeadImage, cellWidth);
    m_titleX = kListRTCellMargin;
    if (withHeadImage) {
        m_headImageView = std::make_shared<UIImageView>(
            CGRectMake(kListRTCellMargin, 5, kHeadImageSide, kHeadImageSide));
        contentView()->addSubview(m_headImageView);
        m_titleX += kHeadImageSide + kListRTCellMargin;
    }
    if (type == kCheckRow) {
        m_selector = std::make_shared<CSelector>(
            CGRectMake(cellWidth - kListRTCellSelectorRoom,
                       (cellHeight - kListRTCellSelectorSide) / 2, kListRTCellSelectorSide,
                       kListRTCellSelectorSide),
            std::nullopt, 0);
        // The row's tap toggles it; the box itself takes no touches.
        m_selector->setUserInteractionEnabled(false);
        contentView()->addSubview(m_selector);
    } else if (type == kClickRow) {
        setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    }
    // The title area minus the gap between columns is split by segmentRate. Example: 204 wide at
    // 0.5 gives 94.5 on the left and 94.5 on the right.
    const CGFloat left = (m_titleAreaW - kListRTCellMargin) * segmentRate;
    const CGFloat right = m_titleAreaW - kListRTCellMargin - left;
    for (size_t i = 0; i < titles; ++i) {
        // Even indexes are the left, left-aligned column and odd indexes the right, right-aligned
        // column, so titles pair up as 0–1, 2–3, and so on.
        const bool even = i % 2 == 0;
        auto label = std::make_shared<UILabel>(
            even ? CGRectMake(m_titleX, 5, left, 20)
                 : CGRectMake(m_titleX + left + kListRTCellMargin, 5, right, 20));
        label->setTextAlignment(even ? NSTextAlignment::Left : NSTextAlignment::Right);
        label->setFont(listRTCellFont(i));
        label->setTextColor(i == 0 ? UIColor::blackColor()
                                   : UIColorExtend::colorWithHex(kDetailColor));
        label->setNumberOfLines(0);
        label->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(label);
        m_titleLabels.push_back(std::move(label));
    }
    if (type == kEntryRow) {
        // The entry field sits where a right-column title would, in the right column's width.
        m_textField = std::make_shared<UITextField>(
            CGRectMake(m_titleX + left + kListRTCellMargin, 5, right, kEntryHeight));
        m_textField->setBackgroundColor(UIColor::clearColor());
        m_textField->setBorderStyle(UITextBorderStyle::RoundedRect);
        m_textField->setFont(UIFont::systemFontOfSize(kListRTCellFirstFont));
        m_textField->setTextAlignment(NSTextAlignment::Right);
        m_textField->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
        m_textField->setAutocorrectionType(UITextAutocorrectionType::No);
        m_textField->setReturnKeyType(UIReturnKeyDone);
        m_textField->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        contentView()->addSubview(m_textField);
    }
}

void CListRTCell::updateContentWithType(int type, std::shared_ptr<UIImage> headImage,
                                        const std::vector<std::string>& titles, float segmentRate) {
    const CGFloat g = listRTCellTopMargin();
    const CGFloat left = (m_titleAreaW - kListRTCellMargin) * segmentRate;
    const CGFloat right = m_titleAreaW - kListRTCellMargin - left;
    const CGFloat fieldX = m_titleX + left + kListRTCellMargin;
    CGFloat y = g;
    // Walks the labels in pairs. Labels beyond the given titles get empty text through
    // listRTCellTitle and the branch below, so a reused cell shows no stale titles.
    for (size_t i = 0; i < m_titleLabels.size(); i += 2) {
        const std::string& title = listRTCellTitle(titles, i);
        const CGFloat width = listRTCellLeftTakesAll(type, titles, i) ? m_titleAreaW : left;
        const CGFloat leftHeight = listRTCellTextHeight(title, i, width);
        const auto& label = m_titleLabels[i];
        label->setText(title);
        label->setFrame(CGRectMake(m_titleX, y, width, leftHeight));
        CGFloat rightHeight = 0;
        // An empty partner gets empty text but keeps its old frame; its height stays 0, so the
        // pair's line height comes from the left title alone.
        if (i + 1 < m_titleLabels.size() && i + 1 < titles.size()) {
            const auto& partner = m_titleLabels[i + 1];
            partner->setText(titles[i + 1]);
            if (!titles[i + 1].empty()) {
                rightHeight = listRTCellTextHeight(titles[i + 1], i + 1, right);
                partner->setFrame(CGRectMake(CGRectGetMaxX(label->frame()) + kListRTCellMargin, y,
                                             right, rightHeight));
            }
        } else if (i + 1 < m_titleLabels.size()) {
            m_titleLabels[i + 1]->setText("");
        }
        const CGFloat tallest = std::max(leftHeight, rightHeight);
        // Each non-empty pair moves y down by its height plus the 5-point gap.
        if (tallest > 0) y += tallest + kListRTCellGap;
    }

    // y already includes the top margin, so removing the last gap and adding g again gives equal
    // top and bottom margins. Example: one pair of one line h gives g + (g + h + 5) − 5 = 2g + h =
    // 44.
    CGFloat height = g + y - kListRTCellGap;
    if (type == kEntryRow && m_textField) {
        const size_t count = titles.size();
        // With zero or one title, the field is centred vertically beside it.
        if (count <= 1) {
            m_textField->setFrame(
                CGRectMake(fieldX, (height - kEntryHeight) / 2, right, kEntryHeight));
        } else if (count % 2 == 1 || titles.back().empty()) {
            const size_t last = std::min(count, m_titleLabels.size()) - 1;
            const CGFloat top = m_titleLabels.empty() ? g : m_titleLabels[last]->frame().origin.y;
            m_textField->setFrame(CGRectMake(fieldX, top, right, kEntryHeight));
            height = g + CGRectGetMaxY(m_textField->frame());
        } else {
            m_textField->setFrame(CGRectMake(fieldX, y, right, kEntryHeight));
            height = g + y + kEntryHeight;
        }
    }
    m_contentHeight = height;
    if (headImage && m_headImageView) {
        m_headImageView->setImage(std::move(headImage));
        m_headImageView->setFrame(CGRectMake(kListRTCellMargin, (height - kHeadImageSide) / 2,
                                             kHeadImageSide, kHeadImageSide));
    }
    if (m_selector) {
        CGRect f = m_selector->frame();
        f.origin.y = (height - f.size.height) / 2;
        m_selector->setFrame(f);
    }
    // Recentres the spinner in the head image's own coordinates after the layout.
    if (m_activityView && m_headImageView) {
        const CGRect b = m_headImageView->bounds();
        m_activityView->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
    }
}

CGFloat CListRTCell::cellHeightWithType(int type, CGSize headImageSize, CGFloat cellWidth,
                                        const std::vector<std::string>& titles, float segmentRate) {
    const CGFloat g = listRTCellTopMargin();
    // A head image counts as present when its width is positive.
    const CGFloat width = listRTCellTitleWidth(type, headImageSize.width > 0, cellWidth);
    const CGFloat left = (width - kListRTCellMargin) * segmentRate;
    const CGFloat right = width - kListRTCellMargin - left;
    CGFloat sum = g;
    for (size_t i = 0; i < titles.size(); i += 2) {
        const CGFloat leftHeight = listRTCellTextHeight(
            titles[i], i, listRTCellLeftTakesAll(type, titles, i) ? width : left);
        CGFloat rightHeight = 0;
        if (i + 1 < titles.size()) {
            rightHeight = listRTCellTextHeight(titles[i + 1], i + 1, right);
        } else if (type == kEntryRow && titles.size() > 1) {
            rightHeight = kEntryHeight;
        }
        const CGFloat tallest = std::max(leftHeight, rightHeight);
        if (tallest > 0) sum += tallest + kListRTCellGap;
    }
    // This matches the case in the layout where the field needs a line of its own.
    if (type == kEntryRow && titles.size() % 2 == 0 && !titles.empty() && !titles.back().empty())
        sum += kEntryHeight + kListRTCellGap;
    // sum starts at g, so this adds the top margin once more as the bottom margin minus the last
    // gap. The result is never below 44.
    return std::max(kMinHeight, g - kListRTCellGap + sum);
}

bool CListRTCell::selectorStatus() const {
    // Rows without a tick box (entry and click rows) always report false.
    return m_selector && m_selector->isSelected();
}

void CListRTCell::setSelectorStatus(bool selected, bool animated) {
    if (m_selector) m_selector->setSelected(selected, animated);
}

void CListRTCell::setIsDownloadingImage(bool downloading) {
    // Stopping leaves the spinner in place, so a later start reuses it.
    if (!downloading) {
        if (m_activityView) m_activityView->stopAnimating();
        return;
    }
    if (!m_activityView) {
        m_activityView =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
        m_activityView->setFrame(CGRectMake(0, 0, 20, 20));
        // Without a head image the spinner is created but added to no view.
        if (m_headImageView) {
            const CGRect b = m_headImageView->bounds();
            m_activityView->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
            m_headImageView->addSubview(m_activityView);
        }
    }
    m_activityView->startAnimating();
}

bool CListRTCell::textFieldShouldReturn(UITextField& field) {
    // Resigning closes the keyboard and ends editing, which leads to textFieldDidEndEditing.
    field.resignFirstResponder();
    return true;
}

void CListRTCell::textFieldDidBeginEditing(UITextField& /*field*/) {
    // The delegate is held weakly, so events are dropped once the list is gone.
    if (auto d = m_delegate.lock()) d->listRTCellTextFieldDidBeginEditing(*this);
}

void CListRTCell::textFieldDidEndEditing(UITextField& /*field*/) {
    if (auto d = m_delegate.lock()) d->listRTCellTextFieldDidEndEditing(*this);
}

void CListRTCell::textFieldValueChanged() {
    if (auto d = m_delegate.lock()) d->listRTCellTextFieldValueDidChange(*this);
}
