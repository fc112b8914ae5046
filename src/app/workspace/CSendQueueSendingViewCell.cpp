/*
 * Builds and drives one sending-list row: a swipe view whose content holds a progress ring, two
 * labels and a "sq_more" image, with a hidden menu rebuilt from an operation bitmask.
 * setSendStatusType asks lookForStatus for the ring state, summary and allowed operations of a
 * state number, and setOperation turns that bitmask into menu items while remembering their codes
 * in order. A tapped menu index is mapped back through that order before it reaches the delegate.
 * Progress from the queued item comes through CSendQueueCellRelay, which holds the cell only
 * weakly, and onMain applies it on the main thread.
 */
#include "CSendQueueSendingViewCell.h"

#include "CDispatchHelpers.h"
#include "MainThreadHold.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"

namespace {

// One menu entry: its operation bit, its label, and the image names for the normal and selected
// looks.
struct CSendQueueCellOperation {
    int code;
    const char* title;
    const char* image;
    const char* selected;
};

// The order of this table is the order of the menu. For example, Delete|Prior|Pause (1|2|4 = 7)
// yields 删除, 优先, 暂停 from left to right, and _arOperations becomes {1, 2, 4}.
const CSendQueueCellOperation kSendQueueCellOperations[] = {
    {CSendQueueSendingViewCell::kOperationDelete, "删除", "sq_del", "sq_del_sel"},
    {CSendQueueSendingViewCell::kOperationPrior, "优先", "sq_prior", "sq_prior_sel"},
    {CSendQueueSendingViewCell::kOperationPause, "暂停", "sq_pause", "sq_pause_sel"},
    {CSendQueueSendingViewCell::kOperationContinue, "继续", "sq_continue", "sq_continue_sel"},
};

// Ring geometry shared by the constructor and layoutSubviews. The labels start 10 points right of
// the ring, at 10 + 32 + 10 = 52.
constexpr CGFloat kSendQueueCellRingLeft = 10;
constexpr CGFloat kSendQueueCellRingSize = 32;
constexpr CGFloat kSendQueueCellLabelGap = 5;

// The forwarder the item keeps instead of the cell. Each call locks the weak cell and drops the
// update when the row is already gone.
class CSendQueueCellRelay : public CSendItemDelegate {
public:
    explicit CSendQueueCellRelay(std::weak_ptr<CSendQueueSendingViewCell> cell)
        : m_cell(std::move(cell)) {}
    void sendItemUpdateSendingFile(CSendItem& item,
                                   const std::optional<std::string>& text) override {
        MainThreadHold cell(m_cell.lock());
        if (cell) cell->sendItemUpdateSendingFile(item, text);
    }
    void sendItemWillSendFileNumsAtIndex(CSendItem& item, int32_t index, int32_t total,
                                         const std::optional<std::string>& name) override {
        MainThreadHold cell(m_cell.lock());
        if (cell) cell->sendItemWillSendFileNumsAtIndex(item, index, total, name);
    }

private:
    std::weak_ptr<CSendQueueSendingViewCell> m_cell;
};

}  // namespace

// The swipe delegate and the relay both need the cell's own shared_ptr, which exists only once
// make_shared returns, so wiring happens here and not in the constructor.
std::shared_ptr<CSendQueueSendingViewCell> CSendQueueSendingViewCell::cellWithReuseIdentifier(
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<CSendQueueSendingViewCell>(reuseIdentifier);
    cell->m_swipeView->setDelegate(std::weak_ptr<CSwipeHiddenMenuViewDelegate>(cell));
    cell->m_itemRelay = std::make_shared<CSendQueueCellRelay>(cell);
    return cell;
}

// Declares which optional swipe-delegate methods this cell answers; the swipe view is told only of
// these two.
CSendQueueSendingViewCell::CSendQueueSendingViewCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    CSwipeHiddenViewDelegate::setResponds({CSwipeHiddenViewDelegateOp::ScrollingToState,
                                           CSwipeHiddenViewDelegateOp::DidClickContentView});
    // A provisional 320-point width; layoutSubviews recomputes every frame from the real content
    // width.
    setFrame(CGRectMake(0, 0, 320, kRowHeight));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    const CGRect bounds = contentView()->bounds();
    m_swipeView = std::make_shared<CSwipeHiddenMenuView>(bounds);
    m_swipeView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(m_swipeView);
    // Every visible part goes into the swipe view's content view, so it slides aside together when
    // the menu is uncovered.
    UIView& content = *m_swipeView->contentView();
    m_ring = std::make_shared<CProgressRingView>(
        CGRectMake(kSendQueueCellRingLeft, 14, kSendQueueCellRingSize, kSendQueueCellRingSize));
    m_ring->setProcessRate(0);
    content.addSubview(m_ring);
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setFont(UIFont::systemFontOfSize(16));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    content.addSubview(m_titleLabel);
    m_summaryLabel = std::make_shared<UILabel>();
    m_summaryLabel->setFont(UIFont::systemFontOfSize(12));
    m_summaryLabel->setTextColor(UIColorExtend::colorWithHex(0x72767D));
    m_summaryLabel->setBackgroundColor(UIColor::clearColor());
    content.addSubview(m_summaryLabel);
    m_more = std::make_shared<UIImageView>(UIImage::imageNamed("sq_more"));
    content.addSubview(m_more);
    // Lays out once here so the labels have frames before the first layout pass from the table.
    layoutSubviews();
}

// Operations -1 means "leave the menu as it is", and an absent summary means "leave the text".
// State 4 gives an empty menu (0), and unknown states only switch the ring to upload. For example,
// state 3 gives the paused ring, "暂停发送" and 1|2|8 = 11, which is the menu 删除, 优先, 继续.
CSendQueueSendingViewCell::Look CSendQueueSendingViewCell::lookForStatus(uint32_t state) {
    switch (state) {
        case 1:
        case 9:
            return {CProgressRingStateWaiting, std::string(kWaiting),
                    kOperationDelete | kOperationPrior | kOperationPause};
        case 8:
            // Waits for the next retry pass, which puts it first in line: the queue does not
            // move it to the front on request, so "优先" is not offered.
            return {CProgressRingStateWaiting, std::string(kWaiting),
                    kOperationDelete | kOperationPause};
        case 3:
            return {CProgressRingStatePaused, std::string(kPaused),
                    kOperationDelete | kOperationPrior | kOperationContinue};
        // No summary here: setSendStatusType fills one in only when the row has none and hides the
        // more sign.
        case 4:
            return {CProgressRingStateStopped, std::nullopt, 0};
        case 5:
            return {CProgressRingStateError, std::string(kFailed),
                    kOperationDelete | kOperationPrior | kOperationContinue};
        // setSendStatusType replaces this text with the kept summary when one was set.
        case 6:
            return {CProgressRingStateError, std::string(kTimedOut),
                    kOperationDelete | kOperationPrior | kOperationContinue};
        default:
            return {CProgressRingStateUpload, std::nullopt, -1};
    }
}

// The labels span from x = 52 to the start of the right 60-point strip; a width of 320 gives 208.
// max(0) keeps narrow widths from going negative. Title, 5-point gap and summary are stacked and
// centred in the 60-point row.
void CSendQueueSendingViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGFloat width = contentView()->bounds().size.width;
    const CGFloat height = kRowHeight;
    const CGFloat left = kSendQueueCellRingLeft + kSendQueueCellRingSize + 10;
    const CGFloat labelWidth = std::max<CGFloat>(0, width - kMoreWidth - left);
    const CGFloat titleHeight = m_titleLabel->font()->lineHeight();
    const CGFloat summaryHeight = m_summaryLabel->font()->lineHeight();
    const CGFloat top = (height - titleHeight - kSendQueueCellLabelGap - summaryHeight) / 2;
    m_titleLabel->setFrame(CGRectMake(left, top, labelWidth, titleHeight));
    m_summaryLabel->setFrame(
        CGRectMake(left, top + titleHeight + kSendQueueCellLabelGap, labelWidth, summaryHeight));
    // Without an image the more sign gets a zero-size frame centred in the strip.
    const CGSize image = m_more->image() ? m_more->image()->size() : CGSizeMake(0, 0);
    m_more->setFrame(CGRectMake(width - kMoreWidth + (kMoreWidth - image.width) / 2,
                                (height - image.height) / 2, image.width, image.height));
}

void CSendQueueSendingViewCell::setTitle(const std::string& title) {
    // The copy is what summary() returns and what setSendStatusType checks for emptiness.
    m_title = title;
    m_titleLabel->setText(title);
}

void CSendQueueSendingViewCell::setSummary(const std::string& summary) {
    m_summary = summary;
    m_summaryLabel->setText(summary);
}

void CSendQueueSendingViewCell::setRate(float rate) {
    m_rate = rate;
    m_ring->setProcessRate(rate);
}

// Rebuilds the menu from scratch on each call, keeping _arOperations index-aligned with the items
// handed to the swipe view.
void CSendQueueSendingViewCell::setOperation(int operation) {
    m_operation = operation;
    _arOperations.clear();
    std::vector<std::shared_ptr<CSwipeHiddenMenuItemView>> items;
    for (const auto& op : kSendQueueCellOperations) {
        // Bits not in the table are ignored, and so is a bitmask of 0, which leaves an empty menu.
        if ((operation & op.code) == 0) continue;
        _arOperations.push_back(op.code);
        items.push_back(CSwipeHiddenMenuItemView::itemWithFrame(
            CGRectMake(0, 0, kMenuItemWidth, kRowHeight), op.title,
            UIColorExtend::colorWithHex(0x72767D), UIColorExtend::colorWithHex(0x4A99D3),
            UIImage::imageNamed(op.image), UIImage::imageNamed(op.selected)));
    }
    m_swipeView->setMenuItems(items);
}

void CSendQueueSendingViewCell::setSendStatusType(uint32_t state) {
    // The more sign is reset first, because state 4 hides it and any later state must show it
    // again.
    m_more->setAlpha(1);
    m_more->setHidden(false);
    m_sendStatusType = state;
    const Look look = lookForStatus(state);
    m_ring->setState(look.ringState);
    // In state 4 an open menu is closed without animation before the empty operation set from
    // lookForStatus replaces its items.
    if (state == 4) {
        if (m_summary.empty()) setSummary(CSendItem::kPreparing);
        m_more->setHidden(true);
        if (m_swipeView->state() != CSwipeHiddenView::kStateClosed)
            m_swipeView->setState(CSwipeHiddenView::kStateClosed, false);
    } else if (state == 6 && m_keptSummary) {
        setSummary(*m_keptSummary);
    } else if (look.summary) {
        setSummary(*look.summary);
    }
    // -1 keeps the current menu, while 0 empties it.
    if (look.operations >= 0) setOperation(look.operations);
}

// Builds the reason text and appends the resend hint. For example, Refused gives "服务器拒收，点“继续”重发".
std::string CSendQueueSendingViewCell::keptSummaryFor(CSendKeptReason reason) {
    const char* why = kTimedOut;
    switch (reason) {
        case CSendKeptReason::NoAnswer:
            why = kTimedOut;
            break;
        case CSendKeptReason::Refused:
            why = "服务器拒收";
            break;
        case CSendKeptReason::FailedAlike:
            why = kFailed;
            break;
        case CSendKeptReason::CannotSend:
            // This reason returns its own sentence without the "继续" hint.
            return "数据无法发送，可删除";
    }
    return std::string(why) + "，点“继续”重发";
}

void CSendQueueSendingViewCell::hideOperationMenu() {
    m_swipeView->setState(CSwipeHiddenView::kStateClosed, true);
}

void CSendQueueSendingViewCell::swipeHiddenMenuViewDidClickMenuItemAtIndex(CSwipeHiddenMenuView&,
                                                                           unsigned index) {
    // The swipe view's index is mapped through _arOperations; an index past it, or a delegate that
    // is gone, does nothing.
    if (index >= _arOperations.size()) return;
    if (auto delegate = m_delegate.lock())
        delegate->sendQueueSendingViewCellDidTriggerOperation(*this, _arOperations[index]);
}

void CSendQueueSendingViewCell::swipeHiddenMenuViewDidClickContentViewAtPoint(
    CSwipeHiddenMenuView& view, CGPoint point) {
    // Taps on the content count only while the menu is closed.
    if (view.state() != CSwipeHiddenView::kStateClosed) return;
    // A tap in the rightmost kMoreWidth points opens the menu when it has hidden width, instead of
    // selecting the row.
    if (point.x >= view.bounds().size.width - kMoreWidth) {
        if (view.rightHiddenWidth() > 0) view.setState(CSwipeHiddenView::kStateOpen, true);
        return;
    }
    // Any other tap is passed on as a row selection to the table's delegate, found through this
    // cell's index path. A missing table, path or delegate, or a delegate without DidSelectRow,
    // drops it.
    auto table = m_parentTableView.lock();
    if (!table) return;
    auto path = table->indexPathForCell(*this);
    auto delegate = table->tableDelegate().lock();
    if (!path || !delegate || !delegate->responds(UITableViewDelegateOp::DidSelectRow)) return;
    delegate->didSelectRowAtIndexPath(*table, *path);
}

void CSendQueueSendingViewCell::swipeHiddenMenuViewScrollingToState(CSwipeHiddenView&, int state) {
    // Forwards only to a delegate that declared ScrollingToState.
    sendOptional(m_delegate, CSendQueueSendingViewCellDelegateOp::ScrollingToState,
                 [&](CSendQueueSendingViewCellDelegate& d) {
                     d.sendQueueSendingViewCellScrollingToState(*this, state);
                 });
}

// Runs inline on the main thread; elsewhere the work is posted to the main queue with a strong
// hold of this cell captured. shared_from_this is cast through UIView to reach the cell type.
void CSendQueueSendingViewCell::onMain(std::function<void(CSendQueueSendingViewCell&)> work) {
    if (isMainThread()) {
        work(*this);
        return;
    }
    MainThreadHold me(std::static_pointer_cast<CSendQueueSendingViewCell>(
        std::static_pointer_cast<UIView>(shared_from_this())));
    dispatchMainQueueAsync([me, work = std::move(work)] { work(*me); });
}

void CSendQueueSendingViewCell::sendItemWillSendFileNumsAtIndex(CSendItem&, int32_t index,
                                                                int32_t total,
                                                                const std::optional<std::string>&) {
    // The ratio is computed on the calling thread, e.g. index 3 of total 4 gives 0.75; a total of
    // 0 or less gives 0.
    const float rate = total > 0 ? static_cast<float>(index) / static_cast<float>(total) : 0.f;
    onMain([rate](CSendQueueSendingViewCell& cell) { cell.setRate(rate); });
}

void CSendQueueSendingViewCell::sendItemUpdateSendingFile(CSendItem&,
                                                          const std::optional<std::string>& text) {
    // The text is copied into the closure before the hop, and a missing text clears the summary to
    // an empty string.
    onMain([text = text.value_or("")](CSendQueueSendingViewCell& cell) { cell.setSummary(text); });
}
