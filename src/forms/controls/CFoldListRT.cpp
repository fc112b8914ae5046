/*
 * Shows a form's repeated records as a fold list. Each section has a header button with a caption,
 * an arrow, and an optional statistic and image. A section that unfolds shows a page built from
 * the attribute's template controls. An optional search bar above the list filters the records
 * through the attribute and then reloads. Section pages are built lazily in contentForSection and
 * cached in _content by section index. HeadClick loads a section's values into the template
 * attributes and records it as the current section, then drops the cached pages of folded
 * sections. Controls inside a page report their edits here: the edits are written into the open
 * section's content, and editing, pickers and links are passed on to the containing page.
 */
#include "CFoldListRT.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "CCascadeSelectorRTAtt.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "CRichText.h"
#include "CRichTextLogicExpress.h"
#include "CRichTextParse.h"
#include "CTakePhotoRT.h"
#include "FileManager.h"
#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIImageExtend.h"
#include "UINotifications.h"
#include "UITableViewCell.h"
#include "UITextField.h"

namespace {

// How often a finished image download looks again whether the list has come to rest.
constexpr double kFoldListRTRestCheck = 0.1;

// The image's file name: the last component of its URL; empty when that names no file that
// can be kept in the image folder.
std::string foldListRTLastPathComponent(const std::string& url) {
    // Example: "a/b/c.png" gives "c.png", and text with no slash is used whole.
    // CFileHelper::localFileName decides whether that name can be used; if not, the result is
    // empty.
    const size_t slash = url.find_last_of('/');
    return CFileHelper::localFileName(slash == std::string::npos ? url : url.substr(slash + 1))
        .value_or("");
}

double foldListRTKeyboardDuration(const Notification& noti) {
    const Value* duration = noti.userInfo.find(UIKeyboardAnimationDurationUserInfoKey);
    // Uses the keyboard's own animation duration when the notification carries one, and the rich
    // text default otherwise.
    return duration ? duration->doubleValue() : CRichText::kKeyboardDuration;
}

}  // namespace

// ---- Header view --------------------------------------------------------------------------------

CFoldListRTHeaderView::CFoldListRTHeaderView(CGRect frame) : UIButton(frame) {
    const CGFloat h = frame.size.height;
    // The background image stretches from its centre and resizes with the header.
    _bgImageView = std::make_shared<UIImageView>(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("fl_headbg.png")));
    _bgImageView->setFrame(bounds());
    _bgImageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleHeight);
    addSubview(_bgImageView);

    _arrowImageView = std::make_shared<UIImageView>(UIImage::imageNamed("cellarrow.png"));
    // The arrow is a square of kArrowSide, 10 points from the left edge and centred vertically.
    _arrowImageView->setFrame(CGRectMake(10, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
    addSubview(_arrowImageView);

    const CGFloat arrowRight = CGRectGetMaxX(_arrowImageView->frame());
    _textLabel = std::make_shared<UILabel>(
        CGRectMake(arrowRight + 10, 0, frame.size.width - arrowRight - 20, h));
    _textLabel->setBackgroundColor(UIColor::clearColor());
    _textLabel->setFont(UIFont::systemFontOfSize(14));
    _textLabel->setNumberOfLines(2);
    addSubview(_textLabel);

    // The detail label and image start with zero frames; layoutSubviews places them only once they
    // have content.
    _detailLabel = std::make_shared<UILabel>(CGRect{});
    _detailLabel->setBackgroundColor(UIColor::clearColor());
    _detailLabel->setFont(UIFont::systemFontOfSize(15));
    _detailLabel->setTextAlignment(NSTextAlignment::Right);
    _detailLabel->setTextColor(UIColorExtend::colorWithHex(kDetailColor));
    _detailLabel->setNumberOfLines(2);
    addSubview(_detailLabel);

    _detailImageView = std::make_shared<UIImageView>(CGRect{});
    addSubview(_detailImageView);
    // Headers start folded, with no animation.
    setFolded(true);
}

void CFoldListRTHeaderView::setDetailText(const std::string& text) {
    _detailLabel->setText(text);
    setNeedsLayout();
}

void CFoldListRTHeaderView::setDetailImage(std::shared_ptr<UIImage> image) {
    _detailImageView->setImage(std::move(image));
    setNeedsLayout();
}

void CFoldListRTHeaderView::setFocused(bool focused) {
    _focused = focused;
    // A focused header shows a light blue background in place of the background image; an
    // unfocused one is white with the image.
    setBackgroundColor(focused ? UIColorExtend::flatLightBlueColor() : UIColor::whiteColor());
    _bgImageView->setHidden(focused);
}

void CFoldListRTHeaderView::setFolded(bool folded, bool animated) {
    _folded = folded;
    // Folded shows the arrow at rest; unfolded turns it a quarter turn. The animation closure
    // captures the image view's shared pointer.
    const CGAffineTransform pose =
        folded ? CGAffineTransformIdentity : CGAffineTransformMakeRotation(std::numbers::pi / 2);
    const auto arrow = _arrowImageView;
    if (animated) {
        UIView::animateWithDuration(kTurnDuration, [arrow, pose] { arrow->setTransform(pose); });
    } else {
        arrow->setTransform(pose);
    }
}

// Lays out from the right edge inward, starting 10 points in. The image, if any, goes first at its
// natural size. Next comes the detail label at kDetailWidth if it has text, then the caption fills
// what is left after the arrow. Example: a 320-point header with a 20-point image puts the image
// at 290..310 and leaves the next edge at 280.
void CFoldListRTHeaderView::layoutSubviews() {
    UIButton::layoutSubviews();
    const CGFloat w = bounds().size.width;
    const CGFloat h = bounds().size.height;
    CGFloat edge = w - 10;
    if (const auto image = _detailImageView->image()) {
        const CGSize size = image->size();
        _detailImageView->setHidden(false);
        _detailImageView->setFrame(
            CGRectMake(edge - size.width, (h - size.height) / 2, size.width, size.height));
        edge -= size.width + 10;
    } else {
        _detailImageView->setHidden(true);
    }
    if (!_detailLabel->text().empty()) {
        _detailLabel->setHidden(false);
        _detailLabel->setFrame(CGRectMake(edge - kDetailWidth, 0, kDetailWidth, h));
        edge -= kDetailWidth + 10;
    } else {
        _detailLabel->setHidden(true);
    }
    const CGFloat arrowRight = CGRectGetMaxX(_arrowImageView->frame());
    _textLabel->setFrame(CGRectMake(arrowRight + 10, 0, edge - arrowRight - 10, h));
}

// ---- Construction -------------------------------------------------------------------------------

CFoldListRT::CFoldListRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                         std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextFullScreenCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    // Declares the operations this control answers for the fold list, the search bar, section
    // pages and photo controls.
    CFoldListDelegate::setResponds(
        {CFoldListDelegateOp::CellForRow, CFoldListDelegateOp::ViewForHeader,
         CFoldListDelegateOp::HeightForRow, CFoldListDelegateOp::HeadClick,
         CFoldListDelegateOp::OneSectionWillFold});
    CCustomSearchBarDelegate::setResponds(
        {CCustomSearchBarDelegateOp::ShouldBeginEditing, CCustomSearchBarDelegateOp::TextDidChange,
         CCustomSearchBarDelegateOp::SearchButtonClicked,
         CCustomSearchBarDelegateOp::ClearSearchField, CCustomSearchBarDelegateOp::ResetFilter,
         CCustomSearchBarDelegateOp::DropDownButtonClick,
         CCustomSearchBarDelegateOp::BarCodeClicked});
    CRichTextDelegate::setResponds(
        {CRichTextDelegateOp::WillCreateRTCtrl, CRichTextDelegateOp::DidCreateRTCtrl});
    CTakePhotoRTDelegate::setResponds({CTakePhotoRTDelegateOp::TextChanged});

    const CGFloat w = frame.size.width;
    const CGFloat h = frame.size.height;
    const auto fold = att();
    CGFloat top = 0;
    // The bar is made only when scanning, a search field or a filter is configured, and its style
    // combines the matching parts. Example: a filter and a scan address give
    // DropDownButton|ScanButton.
    if (fold && (!fold->m_szScan().value_or("").empty() || fold->m_arSc() || fold->m_gsa())) {
        int style = 0;
        if (fold->m_arSc()) style |= CCustomSearchBar::SearchField;
        if (fold->m_gsa()) style |= CCustomSearchBar::DropDownButton;
        if (!fold->m_szScan().value_or("").empty()) style |= CCustomSearchBar::ScanButton;
        _searchbar =
            std::make_shared<CCustomSearchBar>(CGRectMake(0, 0, w, kSearchBarHeight), style);
        if (const auto& button = _searchbar->ddbtn())
            button->setTitle(CRichTextFullScreenCtrlAtt::kAllChoice);
        if (const auto& field = _searchbar->searchfield()) {
            field->setBorderStyle(UITextBorderStyle::None);
            field->setBackground(
                UIImageExtend::resizeableCenterImage(UIImage::imageNamed("searchbar_input_bg")));
        }
        addSubview(_searchbar);
        top = kSearchBarHeight;
    }
    // The list sits under the bar if there is one, with its height clamped at 0 when the frame is
    // shorter than the bar.
    _foldlist = std::make_shared<CFoldList>(CGRectMake(0, top, w, std::max<CGFloat>(0, h - top)));
    _foldlist->setTableViewCellaccessoryType(CFoldList::kAccessoryDisclosure);
    _foldlist->setM_bCanEdit(false);
    _foldlist->setM_bOnesectionunfold(true);
    _foldlist->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    _foldlist->setBackgroundColor(UIColorExtend::colorWithHex(kListColor));
    addSubview(_foldlist);
}

CFoldListRT::~CFoldListRT() {
    // Pending downloads are cancelled so that none of them finishes into a destroyed control.
    if (_sdlm) _sdlm->cancelAllDownloadTask();
}

void CFoldListRT::didCreate() {
    CRichTextFullScreenCtrl::didCreate();
    const auto me = self();
    // Delegates are set here rather than in the constructor because they need the control's shared
    // pointer; they are held weakly.
    _foldlist->attachSelf();
    _foldlist->setM_foldlistdelegate(std::weak_ptr<CFoldListDelegate>(me));
    if (_searchbar) _searchbar->setDelegate(std::weak_ptr<CCustomSearchBarDelegate>(me));
}

std::shared_ptr<CFoldListRT> CFoldListRT::self() {
    return std::static_pointer_cast<CFoldListRT>(sharedCtrl());
}

std::shared_ptr<CFoldListRTAtt> CFoldListRT::att() const {
    return std::dynamic_pointer_cast<CFoldListRTAtt>(m_att());
}

std::shared_ptr<CFoldListRTHeaderView> CFoldListRT::headerForSection(int section) const {
    const auto found = _headers.find(section);
    // Headers are held weakly, so a header the list has let go of gives null, the same as an
    // unknown section.
    return found == _headers.end() ? nullptr : found->second.lock();
}

void CFoldListRT::setFrame(CGRect frame) {
    CRichTextFullScreenCtrl::setFrame(frame);
    CGRect list = _foldlist->frame();
    // Keeps the list's top, below the search bar if there is one, and fits its height to the new
    // frame, never below 0.
    list.size.height = std::max<CGFloat>(0, frame.size.height - list.origin.y);
    _foldlist->setFrame(list);
}

// ---- Loading ------------------------------------------------------------------------------------

void CFoldListRT::Reload() {
    // Downloads and header references from the previous load are dropped before the list is
    // refilled.
    CancelRequest();
    _foldlist->ResetHead();
    _headers.clear();
    const auto fold = att();
    if (const auto list = fold ? fold->GetDataSource() : nullptr) {
        // Item titles and details are left empty, because each section's header is built in
        // FoldListTitleViewForHeaderInSection.
        _foldlist->AddItem(
            *list, [](const Value&) { return std::string(); },
            [](const Value&) { return std::string(); },
            [](const NSIndexPath&) { return Dictionary(); });
    }
    _foldlist->reloadData();
    // Images are fetched only when the attribute names a picture source.
    if (fold && !fold->m_szPic().value_or("").empty()) startImageDownloads();
}

// Template controls are paired with their defaults by index, and a control beyond the defaults has
// none. While unfolding, check and radio groups are first reset to their defaults so that a
// section without a value does not inherit the previous one. Date timers get the raw text while
// unfolding and go through SetText otherwise. A static text left empty falls back to its default
// with text type 2.
void CFoldListRT::loadTemplateValues(size_t section, bool unfolding) {
    const auto fold = att();
    if (!fold) return;
    const auto& defaults = fold->m_arDefCtrlatt();
    const auto& controls = fold->m_arCtrlatt();
    for (size_t i = 0; i < controls.size(); ++i) {
        const auto& control = controls[i];
        if (!control) continue;
        const auto def = i < defaults.size() ? defaults[i] : nullptr;
        const int type = control->m_nCtrltype();
        if (unfolding && def && (type == kRTCtrlCheckGroup || type == kRTCtrlRadioGroup))
            control->SetText(def->GetText(0), 0);
        const auto value =
            control->m_szKey() ? fold->GetText(section, *control->m_szKey()) : std::nullopt;
        if (unfolding && type == kRTCtrlDateTimer) {
            control->setM_szText(value);
        } else {
            control->SetText(value, 0);
        }
        if (type == kRTCtrlStaticText && control->GetText(0).empty() && def)
            control->SetText(def->GetText(0), 2);
    }
}

// Only the first unfolded head is refreshed. Its values are reloaded without the unfolding resets,
// the page structure is rebuilt from the template controls, and the cached page is dropped so that
// reloading the row builds a new one.
void CFoldListRT::reloadCurrectUnfoldContent() {
    const auto fold = att();
    if (!fold) return;
    int open = -1;
    const auto& heads = _foldlist->m_arHead();
    for (size_t i = 0; i < heads.size(); ++i) {
        if (!heads[i]->isFolded()) {
            open = static_cast<int>(i);
            break;
        }
    }
    if (open < 0) return;
    loadTemplateValues(static_cast<size_t>(open), false);
    fold->setContentViewRTAtt(
        CRichTextParse::rebuildStructureForCtrlAtts(fold->m_arCtrlatt(), fold->m_frameatt()));
    if (const auto found = _content.find(open); found != _content.end()) {
        found->second->removeFromSuperview();
        _content.erase(found);
    }
    _foldlist->reloadRowsAtIndexPaths({NSIndexPath(open, 0)}, UITableViewRowAnimation::None);
}

// Returns the cached page when there is one. Otherwise it builds a page at the list's width, with
// the containing page's attribute or, failing that, the frame attribute. Without a content
// structure, or if the root control cannot be made, the page stays at zero height.
std::shared_ptr<CRichText> CFoldListRT::contentForSection(int section) {
    if (const auto found = _content.find(section); found != _content.end()) return found->second;
    const auto fold = att();
    const CGFloat width = _foldlist->frame().size.width;
    auto sectionPage = std::make_shared<CRichText>(CGRectMake(0, 0, width, 0));
    sectionPage->setM_rtdeleagete(std::weak_ptr<CRichTextDelegate>(self()));
    if (const auto container = std::dynamic_pointer_cast<CRichText>(page()))
        sectionPage->setM_attribute(container->m_attribute());
    else if (fold)
        sectionPage->setM_attribute(fold->m_frameatt());
    // While its controls are made the page sits in this control, so that whoever hears of
    // their creation can tell which fold list they belong to.
    addSubview(sectionPage);
    if (fold && fold->contentViewRTAtt()) {
        if (auto root = sectionPage->createRTCtrlWithFrame(CGRectMake(0, 0, width, 0),
                                                           fold->contentViewRTAtt())) {
            // The page takes the root's height, and its content size matches the root, so the row
            // height follows the content.
            sectionPage->setRootViewCtrl(root);
            root->setParentRTCtrl(std::weak_ptr<CRichTextCtrl>(self()));
            sectionPage->addSubview(root);
            sectionPage->setFrame(CGRectMake(0, 0, width, root->frame().size.height));
            sectionPage->setContentSize(root->frame().size);
        }
    }
    // The page is taken out of this control and cached; the cell it is shown in adds it to its
    // content view.
    sectionPage->removeFromSuperview();
    _content[section] = sectionPage;
    return sectionPage;
}

// Every page of a folded section, or of a section index past the current heads, is removed. Only
// unfolded sections keep their pages.
void CFoldListRT::destroyAllFoldContent() {
    const auto& heads = _foldlist->m_arHead();
    for (auto it = _content.begin(); it != _content.end();) {
        const auto section = static_cast<size_t>(it->first);
        if (section >= heads.size() || heads[section]->isFolded()) {
            it->second->removeFromSuperview();
            it = _content.erase(it);
        } else {
            ++it;
        }
    }
}

// Resigns one responder: the open page's current control first, then the remembered field, then
// the search bar.
void CFoldListRT::ResignFirstResponder() {
    if (const auto open = _content.find(_curSection); open != _content.end()) {
        if (const auto current = open->second->m_currentctrl()) {
            current->ResignFirstResponder();
            return;
        }
    }
    if (const auto field = _currentEditTextField.lock()) {
        field->resignFirstResponder();
        return;
    }
    if (_searchbar) _searchbar->resignFirstResponder();
}

void CFoldListRT::CancelRequest() {
    if (_sdlm) _sdlm->cancelAllDownloadTask();
}

void CFoldListRT::FoldListWarningListUpdate(const std::shared_ptr<CFoldListRTAtt>& /*attribute*/) {
    // RefreshCellHead runs later on the main queue, through a weak reference, so a control
    // destroyed in between is not touched.
    const std::weak_ptr<CFoldListRT> weak = std::static_pointer_cast<CFoldListRT>(sharedCtrl());
    dispatchMainQueueAsync([weak] {
        if (const auto me = weak.lock()) me->RefreshCellHead();
    });
}

void CFoldListRT::RefreshCellHead() {
    const auto fold = att();
    if (!fold) return;
    // Every live header is recoloured, so a section whose warnings have cleared turns black again.
    for (const auto& [section, weak] : _headers) {
        const auto header = weak.lock();
        if (!header) continue;
        header->textLabel()->setTextColor(fold->hasSectionWarningIn(static_cast<size_t>(section))
                                              ? UIColor::redColor()
                                              : UIColor::blackColor());
    }
}

// ---- Fold list ----------------------------------------------------------------------------------

double CFoldListRT::FoldListHeightForRowAtIndexPath(CFoldList& /*list*/,
                                                    const NSIndexPath& indexPath) {
    // Asking for a row's height builds that section's page if it is not cached yet.
    return contentForSection(indexPath.section())->frame().size.height;
}

std::shared_ptr<UITableViewCell> CFoldListRT::FoldListTextCellForRowAtIndexPath(
    CFoldList& list, const std::string& /*text*/, const NSIndexPath& indexPath) {
    auto cell = list.dequeueReusableCellWithIdentifier("cell");
    if (cell) {
        // The subviews are copied first, because removing each view changes the cell's own list.
        // This takes out the page of whatever section the cell showed before.
        for (const auto& view : std::vector(cell->contentView()->subviews()))
            view->removeFromSuperview();
    } else {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    cell->contentView()->addSubview(contentForSection(indexPath.section()));
    return cell;
}

// Numeric text is formatted to two decimals before TryConvertStringToIntString; "3.14159" becomes
// "3.14". Non-numeric and empty text pass through unchanged.
std::string CFoldListRT::statisticText(const Value& value) {
    std::string text = value.stringValue();
    if (!text.empty() && NSStringExtend::isFloatNumberString(text)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%0.2f", Value(text).doubleValue());
        text = CRichTextLogicExpress::TryConvertStringToIntString(buffer);
    }
    return text;
}

std::shared_ptr<UIView> CFoldListRT::FoldListTitleViewForHeaderInSection(
    CFoldList& list, const std::string& /*title*/, int section) {
    // A new header is built on every call, and _headers then points at it instead of the earlier
    // one.
    auto header = std::make_shared<CFoldListRTHeaderView>(
        CGRectMake(0, 0, list.frame().size.width, CFoldListRTHeaderView::kHeight));
    const auto fold = att();
    const auto info = fold ? fold->sectionInfo(static_cast<size_t>(section)) : nullptr;
    if (info) {
        header->setFocused(info->get(CFoldListRTAtt::kHighlightKey).boolValue());
        header->textLabel()->setText(info->text(CFoldListRTAtt::kTitleKey));
    } else {
        header->setFocused(false);
    }
    const auto& heads = list.m_arHead();
    // The arrow mirrors the list's fold state for this section; an out-of-range section keeps the
    // header's folded start.
    if (section >= 0 && static_cast<size_t>(section) < heads.size())
        header->setFolded(heads[static_cast<size_t>(section)]->isFolded());
    if (fold && fold->hasSectionWarningIn(static_cast<size_t>(section)))
        header->textLabel()->setTextColor(UIColor::redColor());
    // Only an image already saved to the image folder is shown here; downloads that finish later
    // reach the header through refreshHeaderImages.
    if (fold && !fold->m_szPic().value_or("").empty()) {
        const auto url = fold->UpdateImage(static_cast<size_t>(section));
        if (url && !url->empty()) {
            if (const auto path = imagePath(*url))
                header->setDetailImage(UIImage::imageWithContentsOfFile(*path));
        }
    }
    // Shows the first stored statistic result for the section, when statistics are configured and
    // the section has one.
    if (fold && info && !fold->m_arStat().empty()) {
        if (const auto results =
                info->get(CFoldListRTAtt::kStatisticsKey).objectAs<CQueueDictionary>();
            results && results->count() > 0)
            header->setDetailText(statisticText(results->getValueForIndex(0)));
    }
    _headers[section] = header;
    return header;
}

void CFoldListRT::HeadClick(CFoldList& list, int section) {
    ResignFirstResponder();
    const auto& heads = list.m_arHead();
    if (section < 0 || static_cast<size_t>(section) >= heads.size()) return;
    // folded is the head's state as this call finds it: true means the section is about to be
    // opened.
    const bool folded = heads[static_cast<size_t>(section)]->isFolded();
    const auto fold = att();
    if (folded) {
        // Values are loaded into the template attributes before the page is built, so the new page
        // shows this section's values.
        loadTemplateValues(static_cast<size_t>(section), true);
        _curSection = section;
        _openInfo = fold ? fold->sectionInfo(static_cast<size_t>(section)) : nullptr;
        _openContent = fold ? fold->sectionContent(static_cast<size_t>(section)) : nullptr;
    } else if (section == _curSection) {
        _curSection = -1;
        _openInfo.reset();
        _openContent.reset();
    }
    // The arrow is turned to the opposite of the state found above, with animation.
    if (const auto header = headerForSection(section)) header->setFolded(!folded, true);
    destroyAllFoldContent();
}

void CFoldListRT::OneSectionWillFold(CFoldList& list, int section) {
    // Handled exactly as a click on that section, so the bookkeeping and arrow turn are the same.
    HeadClick(list, section);
}

// ---- Section pages ------------------------------------------------------------------------------

void CFoldListRT::RichTextWillCreateRTCtrl(CRichText& richtext,
                                           const std::shared_ptr<CRichTextCtrlAtt>& att) {
    // Passed on only when the screen's delegate answers this operation.
    const auto screen = std::dynamic_pointer_cast<CRichTextDelegate>(m_delegate().lock());
    if (screen && screen->responds(CRichTextDelegateOp::WillCreateRTCtrl))
        screen->RichTextWillCreateRTCtrl(richtext, att);
}

void CFoldListRT::RichTextDidCreateRTCtrl(CRichText& richtext,
                                          const std::shared_ptr<CRichTextCtrl>& ctrl) {
    // Each control made in a section page reports to this control both as its inner delegate and
    // as its control delegate.
    if (ctrl) {
        const auto me = self();
        ctrl->setM_ctrlinnerdelegate(std::weak_ptr<Object>(me));
        // The inner controls' editing and pickers go through this control to the page.
        ctrl->setM_ctrldelegate(std::weak_ptr<CRichTextCtrlDelegate>(me));
    }
    const auto screen = std::dynamic_pointer_cast<CRichTextDelegate>(m_delegate().lock());
    if (screen && screen->responds(CRichTextDelegateOp::DidCreateRTCtrl))
        screen->RichTextDidCreateRTCtrl(richtext, ctrl);
}

// Only a size change of the open section's root control counts. The page and its content size are
// resized to match, and the empty begin/end update pair makes the list ask for row heights again.
void CFoldListRT::richTextCtrlSizeChange(CRichTextCtrl& ctrl, CGFloat /*offset*/) {
    const auto open = _content.find(_curSection);
    if (open == _content.end()) return;
    const auto& sectionPage = open->second;
    const auto root = sectionPage->rootViewCtrl();
    if (!root || root.get() != &ctrl) return;
    CGRect frame = sectionPage->frame();
    frame.size.height = root->frame().size.height;
    sectionPage->setFrame(frame);
    sectionPage->setContentSize(root->frame().size);
    _foldlist->beginUpdates();
    _foldlist->endUpdates();
    // Scrolls so that the bottom kVisibleBottom points of the control being edited stay visible.
    if (const auto current = sectionPage->m_currentctrl()) {
        const CGRect bottom = CGRectMake(0, current->frame().size.height - kVisibleBottom,
                                         current->frame().size.width, kVisibleBottom);
        _foldlist->scrollRectToVisible(current->convertRectToView(bottom, _foldlist.get()), true);
    }
}

// ---- Relays -------------------------------------------------------------------------------------

void CFoldListRT::storeValue(CRichTextCtrl& ctrl, const std::string& text) {
    // Nothing is stored for a control without a key or while no section is open; the value goes
    // into the open section's content under the control's key.
    const auto key = ctrl.m_att() ? ctrl.m_att()->m_szKey() : std::nullopt;
    if (!key || !_openContent) return;
    if (Dictionary* values = _openContent->dictionary(CFoldListRTAtt::kContentKey))
        values->set(*key, Value(text));
}

void CFoldListRT::showStatistic() {
    const auto fold = att();
    if (!fold || !_openInfo || !_openContent) return;
    // Only the first statistic expression is computed, over the open section's info and content.
    const RTTextList expressions = fold->statisticExpressions();
    if (expressions.empty()) return;
    const Value result = fold->CaleStatisticsValue(*_openInfo, *_openContent, expressions.front());
    if (const auto header = headerForSection(_curSection))
        header->setDetailText(statisticText(result));
}

void CFoldListRT::EditRTTextChange(CRichTextCtrl& ctrl, const std::string& text) {
    // Of all the relays, only the one-line edit's changes recompute the statistic.
    storeValue(ctrl, text);
    showStatistic();
}
void CFoldListRT::EditAreaRTTextChange(CRichTextCtrl& ctrl, const std::string& text) {
    storeValue(ctrl, text);
}
void CFoldListRT::ComboBoxRTSelectChange(CRichTextCtrl& ctrl, const std::string& text) {
    storeValue(ctrl, text);
}
void CFoldListRT::ComboBoxRTSelectNoChange(CRichTextCtrl& ctrl, const std::string& text) {
    storeValue(ctrl, text);
}
void CFoldListRT::DateTimerRTSelectChange(CRichTextCtrl& ctrl, const std::string& text) {
    storeValue(ctrl, text);
}
void CFoldListRT::DateTimerRTSelectNoChange(CRichTextCtrl& ctrl, const std::string& text) {
    storeValue(ctrl, text);
}
void CFoldListRT::SelectGroupRTSelectChange(CRichTextCtrl& ctrl, const std::string& text) {
    storeValue(ctrl, text);
}
void CFoldListRT::cascadeSelectorRTValueChanged(CRichTextCtrl& ctrl) {
    // The cascade selector sends no text, so its attribute's current text is stored instead.
    if (ctrl.m_att()) storeValue(ctrl, ctrl.m_att()->GetText(0));
}
void CFoldListRT::takePhotoRT(CTakePhotoRT& ctrl, const std::string& text) {
    // A photo's address may arrive after its section was folded and another one opened:
    // only the open section's own photos write into the open section.
    const auto open = _content.find(_curSection);
    if (open == _content.end() || !ctrl.isDescendantOfView(open->second.get())) return;
    storeValue(ctrl, text);
}

void CFoldListRT::ComboBoxRTClick(CRichTextCtrl& ctrl, UIView* button) {
    if (const auto container = page()) container->ComboBoxRTClick(ctrl, button);
}
void CFoldListRT::DateTimerRTClick(CRichTextCtrl& ctrl, UIView* button) {
    if (const auto container = page()) container->DateTimerRTClick(ctrl, button);
}
void CFoldListRT::ResolutionDropdownBtnClick(CRichTextCtrl& ctrl, UIView* button) {
    if (const auto container = page()) container->ResolutionDropdownBtnClick(ctrl, button);
}
void CFoldListRT::TextViewDidBeginEditing(CRichTextCtrl& ctrl, UITextView* view) {
    // The open page hears of the begin first, then the containing page.
    if (const auto open = _content.find(_curSection); open != _content.end())
        open->second->TextViewDidBeginEditing(ctrl, view);
    if (const auto container = page()) container->TextViewDidBeginEditing(ctrl, view);
}
void CFoldListRT::TextViewDidEndEditing(CRichTextCtrl& ctrl, UITextView* view) {
    // Every cached page hears of the end, because the section that began the edit may no longer be
    // the current one.
    for (const auto& [section, sectionPage] : _content)
        sectionPage->TextViewDidEndEditing(ctrl, view);
    if (const auto container = page()) container->TextViewDidEndEditing(ctrl, view);
}
bool CFoldListRT::TextNeedHeightLightByLE(const std::string& expressionId) {
    const auto container = page();
    return container && container->TextNeedHeightLightByLE(expressionId);
}
void CFoldListRT::BarCodeRTBarCodeClick(CRichTextCtrl& ctrl) {
    if (const auto container = page()) container->BarCodeRTBarCodeClick(ctrl);
}
int CFoldListRT::ParseLinkString(const std::optional<std::string>& link,
                                 const CRichTextFrameAtt::LinkComplete& complete) {
    const auto container = page();
    // Without a containing page no link is parsed and 0 is returned.
    return container ? container->ParseLinkString(link, complete) : 0;
}

// Hiding moves the list up by the bar height and makes it that much taller; showing reverses this.
// Example: with a 44-point bar, a list at y 44 with height 400 becomes y 0 with height 444.
void CFoldListRT::moveListForSearchBar(bool hide) {
    if (!_searchbar) return;
    _searchbar->setHidden(hide);
    CGRect list = _foldlist->frame();
    const CGFloat shift = hide ? -kSearchBarHeight : kSearchBarHeight;
    list.origin.y += shift;
    list.size.height -= shift;
    _foldlist->setFrame(list);
}

void CFoldListRT::TextFieldDidBeginEditing(CRichTextCtrl& ctrl, UITextField* field) {
    // Only the first field to begin editing hides the bar, so moving from field to field does not
    // shift the list twice.
    if (!_currentEditTextField.lock() && _searchbar && !_searchbar->isHidden())
        moveListForSearchBar(true);
    // Held weakly, so a field that goes away is simply forgotten.
    _currentEditTextField =
        field ? std::static_pointer_cast<UITextField>(field->shared_from_this()) : nullptr;
    if (const auto open = _content.find(_curSection); open != _content.end())
        open->second->TextFieldDidBeginEditing(ctrl, field);
    if (const auto container = page()) container->TextFieldDidBeginEditing(ctrl, field);
}

void CFoldListRT::TextFieldDidEndEditing(CRichTextCtrl& ctrl, UITextField* field) {
    // The bar returns whenever an edit ends while it is hidden.
    if (_searchbar && _searchbar->isHidden()) moveListForSearchBar(false);
    for (const auto& [section, sectionPage] : _content)
        sectionPage->TextFieldDidEndEditing(ctrl, field);
    if (const auto container = page()) container->TextFieldDidEndEditing(ctrl, field);
    _currentEditTextField.reset();
}

// ---- Keyboard -----------------------------------------------------------------------------------

void CFoldListRT::KeyBoardWillShow(CGFloat /*height*/, const Notification& noti) {
    const CGRect content = contentFrameWithKeyboardNoti(noti);
    const auto list = _foldlist;
    UIView::animateWithDuration(foldListRTKeyboardDuration(noti), [list, content] {
        CGRect frame = list->frame();
        // The list's bottom is set to the bottom of the area the keyboard leaves free, with the
        // height kept at 0 or more.
        frame.size.height = std::max<CGFloat>(0, CGRectGetMaxY(content) - frame.origin.y);
        list->setFrame(frame);
    });
    const auto& field = _searchbar ? _searchbar->searchfield() : nullptr;
    // While the search field is being edited, nothing in a page is scrolled into view.
    if (field && field->isFirstResponder()) return;
    const auto open = _content.find(_curSection);
    if (open == _content.end()) return;
    if (const auto current = open->second->m_currentctrl())
        _foldlist->scrollRectToVisible(
            current->convertRectToView(current->bounds(), _foldlist.get()), true);
}

void CFoldListRT::KeyBoardWillHide(CGFloat /*height*/, const Notification& noti) {
    const CGRect content = contentFrameWithKeyboardNoti(noti);
    const auto list = _foldlist;
    UIView::animateWithDuration(foldListRTKeyboardDuration(noti), [list, content] {
        CGRect frame = list->frame();
        frame.size.height = std::max<CGFloat>(0, CGRectGetMaxY(content) - frame.origin.y);
        list->setFrame(frame);
    });
    // Forgets the edited field, so the next field to begin editing hides the search bar again.
    _currentEditTextField.reset();
}

// ---- Search -------------------------------------------------------------------------------------

std::string CFoldListRT::searchText() const {
    return _searchbar ? _searchbar->searchText() : std::string();
}

void CFoldListRT::applySearch(bool scan) {
    const auto fold = att();
    if (!fold) return;
    // Marks the attribute as searching before filtering, so the reload shows the filtered records.
    fold->setM_bIssearch(true);
    fold->searchWithContent(searchText(), scan);
    Reload();
}

bool CFoldListRT::searchBarShouldBeginEditing(CCustomSearchBar& bar) {
    const auto& field = bar.searchfield();
    // The containing page is told that this control itself began editing, through the search
    // field.
    if (const auto container = page()) container->TextFieldDidBeginEditing(*this, field.get());
    if (field) field->setReturnKeyType(UIReturnKeyDone);
    return true;
}

void CFoldListRT::searchBarTextDidChange(CCustomSearchBar& /*bar*/, const std::string& text) {
    const auto fold = att();
    if (!fold) return;
    const auto& filter = fold->m_gsa();
    // Emptied text with no filter, or with the filter on its first row, ends the search and
    // reloads the full list; any other case filters again.
    if (text.empty() && (!filter || filter->m_nDefault() == 0)) {
        fold->setM_bIssearch(false);
        Reload();
        return;
    }
    applySearch(false);
}

bool CFoldListRT::searchBarSearchButtonClicked(CCustomSearchBar& bar) {
    if (const auto& field = bar.searchfield()) field->resignFirstResponder();
    return true;
}

bool CFoldListRT::clearSearchField(CCustomSearchBar& bar) {
    const auto fold = att();
    // Clearing resets the filter to its first row and the button to the all-records title, then
    // shows the full list.
    if (fold && fold->m_gsa()) fold->m_gsa()->setM_nDefault(0);
    if (const auto& button = bar.ddbtn()) button->setTitle(CRichTextFullScreenCtrlAtt::kAllChoice);
    if (fold) fold->setM_bIssearch(false);
    Reload();
    return true;
}

void CFoldListRT::searchBarResetFilter(CCustomSearchBar& /*bar*/, CDropDownButton& /*button*/) {
    const auto fold = att();
    // Only the filter's chosen row is reset here; nothing is reloaded.
    if (fold && fold->m_gsa()) fold->m_gsa()->setM_nDefault(0);
}

void CFoldListRT::dropDownButtonClick(CCustomSearchBar& /*bar*/, CDropDownButton& button) {
    if (const auto container = page()) container->FoldListRTSearchFilterClick(*this, &button);
}

void CFoldListRT::barCodeClicked(CCustomSearchBar& /*bar*/) {
    if (const auto field = _currentEditTextField.lock()) field->resignFirstResponder();
    if (const auto container = page()) container->FoldListRTBarCodeClick(*this);
}

void CFoldListRT::imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& reader,
                                                             const std::vector<ZBarSymbol>& symbols,
                                                             CGImageRef /*image*/) {
    reader.dismissViewControllerAnimated(true, nullptr);
    // Only the first symbol read is used.
    if (symbols.empty() || !_searchbar) return;
    // The delegate is told of the new text only after the filter is reset below.
    const auto delegate = _searchbar->delegate();
    // The search bar's delegate is detached while the text is set, so searchBarTextDidChange does
    // not search before the filter is reset.
    _searchbar->setDelegate({});
    _searchbar->setSearchText(symbols.front().data);
    _searchbar->setDelegate(delegate);
    const auto fold = att();
    // A drop-down button with a title has its filter reset to the first row first, so the scanned
    // text is searched over all records.
    if (const auto& button = _searchbar->ddbtn(); button && !button->title().empty()) {
        if (fold && fold->m_gsa()) fold->m_gsa()->setM_nDefault(0);
        button->setTitle(CRichTextFullScreenCtrlAtt::kAllChoice);
    }
    applySearch(true);
}

// ---- Filter picker ------------------------------------------------------------------------------

int CFoldListRT::numberOfRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    const auto fold = att();
    const auto& filter = fold ? fold->m_gsa() : nullptr;
    // Zero rows without a filter or its value list.
    return filter && filter->m_qdValue() ? static_cast<int>(filter->m_qdValue()->count()) : 0;
}

std::string CFoldListRT::pickerPanelViewControllerTitleForRow(CPickerPanelViewController& /*panel*/,
                                                              int row, int /*component*/) {
    const auto fold = att();
    const auto& filter = fold ? fold->m_gsa() : nullptr;
    // Rows outside the value list give an empty title.
    if (!filter || !filter->m_qdValue() || row < 0 ||
        static_cast<size_t>(row) >= filter->m_qdValue()->count())
        return {};
    return filter->m_qdValue()->getValueForIndex(static_cast<size_t>(row)).stringValue();
}

int CFoldListRT::defaultRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    const auto fold = att();
    return fold && fold->m_gsa() ? fold->m_gsa()->m_nDefault() : 0;
}

void CFoldListRT::pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                              int row) {
    const auto fold = att();
    if (!fold || !fold->m_gsa()) return;
    fold->m_gsa()->setM_nDefault(row);
    if (_searchbar && _searchbar->ddbtn())
        _searchbar->ddbtn()->setTitle(pickerPanelViewControllerTitleForRow(panel, row, 0));
    // Row 0 with no search text shows the full list; any other choice filters again.
    if (row == 0 && searchText().empty()) {
        fold->setM_bIssearch(false);
        Reload();
        return;
    }
    applySearch(false);
}

// ---- Section images -----------------------------------------------------------------------------

std::optional<std::string> CFoldListRT::imagePath(const std::string& url) const {
    const auto fold = att();
    const std::string folder = fold ? fold->m_szImageStorepath().value_or("") : std::string();
    const std::string name = foldListRTLastPathComponent(url);
    // A path is given only for an existing file in the image folder, so images still downloading
    // give none.
    if (folder.empty() || name.empty()) return std::nullopt;
    const std::string path = folder + "/" + name;
    return FileManager::isFile(path) ? std::optional<std::string>(path) : std::nullopt;
}

void CFoldListRT::startImageDownloads() {
    const auto fold = att();
    const std::string folder = fold ? fold->m_szImageStorepath().value_or("") : std::string();
    if (!fold || folder.empty()) return;
    // The manager is made once and reused by later reloads; its delegate is held weakly.
    if (!_sdlm) {
        _sdlm = std::make_shared<CSimpleDownloadManager>();
        _sdlm->initDownloadQueue(std::weak_ptr<CSimpleDownloadManagerDelegate>(self()));
    }
    for (const auto& url : fold->m_arPicpath()) {
        const std::string name = foldListRTLastPathComponent(url);
        if (name.empty() || imagePath(url)) continue;  // no file can be named after it
        // Each image is saved under its file name in the image folder, where imagePath later finds
        // it.
        _sdlm->addDownloadTask(url, folder + "/" + name, Value());
    }
}

void CFoldListRT::simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& /*manager*/,
                                                        const CSimpleDownloadTaskTagPtr& /*tag*/) {
    // The refresh is sent to the main queue through a weak reference, so a destroyed control is
    // not touched.
    const std::weak_ptr<CFoldListRT> weak = std::static_pointer_cast<CFoldListRT>(sharedCtrl());
    dispatchMainQueueAsync([weak] {
        if (const auto me = weak.lock()) me->refreshHeaderImages();
    });
}

void CFoldListRT::refreshHeaderImages() {
    // Images change only while the list is at rest; look again a little later.
    if (_foldlist->isTracking() || _foldlist->isDragging() || _foldlist->isDecelerating()) {
        // Checks again every kFoldListRTRestCheck seconds until the list has come to rest.
        const std::weak_ptr<CFoldListRT> weak = self();
        dispatchMainThreadAfterDelay(kFoldListRTRestCheck, [weak] {
            if (const auto me = weak.lock()) me->refreshHeaderImages();
        });
        return;
    }
    const auto fold = att();
    if (!fold) return;
    // Only sections with an address, a downloaded file and a live header get a new image.
    fold->EnumUpdateImage([&](size_t section, const std::optional<std::string>& url) {
        if (!url || url->empty()) return;
        const auto path = imagePath(*url);
        const auto header = headerForSection(static_cast<int>(section));
        if (path && header) header->setDetailImage(UIImage::imageWithContentsOfFile(*path));
    });
}
