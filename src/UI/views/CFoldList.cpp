/*
 * Implements a two-level table that shows heads as section headers and their sub items as rows. A
 * folded head reports zero rows. The table acts as its own data source and delegate, and it asks a
 * weakly held delegate only for the operations that delegate declares through responds(). A tap on
 * a head view goes through HeadClick to foldOrUnfold, which can fold the other open sections
 * first, and then to toggle, which flips the head's folded flag and inserts or deletes its rows.
 * Head views are built once and cached in dicCellhead under the section number. _lastIndexPath
 * tracks the single marked sub item. attachSelf and the weak captures rely on shared_from_this, so
 * the list must already be owned by a shared pointer.
 */
#include "CFoldList.h"

#include <cmath>
#include <numbers>

#include "CCustomBaseTableViewCell.h"
#include "CDispatchHelpers.h"
#include "UIButtonExtend.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImageExtend.h"
#include "UIImageView.h"
#include "UILabel.h"

namespace {

using FoldOp = CFoldListDelegateOp;

// The near-black of the heads' and cells' texts.
std::shared_ptr<UIColor> foldListTextColor() {
    return UIColor::colorWithRed(97 / 65025.0, 96 / 65025.0, 96 / 65025.0, 1);
}

// The keys of dicCellhead are section numbers written as decimal strings, for example "3".
std::string foldListSectionKey(int section) {
    return std::to_string(section);
}

}  // namespace

CFoldList::CFoldList(CGRect frame) : CCustomBaseTableView(frame, UITableViewStyle::Plain) {
    _headbgimage = UIImageExtend::resizeableCenterImage(UIImage::imageNamed("fl_headbg.png"));
    _headcellarrow = UIImage::imageNamed("cellarrow.png");
    // Only these optional operations are declared as answered; the table keeps its defaults for
    // the rest.
    UITableViewDataSource::setResponds({UITableViewDataSourceOp::NumberOfSections,
                                        UITableViewDataSourceOp::CanEditRow,
                                        UITableViewDataSourceOp::CommitEditingStyle});
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::HeightForHeader,
         UITableViewDelegateOp::ViewForHeader, UITableViewDelegateOp::WillSelectRow,
         UITableViewDelegateOp::DidSelectRow, UITableViewDelegateOp::EditingStyleForRow});
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContent});
}

void CFoldList::attachSelf() {
    auto self = std::static_pointer_cast<CFoldList>(shared_from_this());
    setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    // The aliasing constructor shares ownership with self while pointing at the delegate base.
    setDelegate(std::shared_ptr<CCustomBaseTableViewDelegate>(self, self.get()));
}

std::weak_ptr<CFoldList> CFoldList::weakSelf() {
    return std::static_pointer_cast<CFoldList>(shared_from_this());
}

// --- Model ------------------------------------------------------------------------------

void CFoldList::AddHead(const std::string& title) {
    auto head = std::make_shared<CItemData>(title);
    // New heads start folded, so adding one contributes no rows until it is opened.
    head->setFolded(true);
    _arHead.push_back(std::move(head));
}

void CFoldList::AddHeadSub(size_t head, const std::string& title, const Dictionary& attrs) {
    if (head >= _arHead.size()) return;
    auto sub = std::make_shared<CItemData>(title);
    // Each attribute is copied into the sub item's own dictionary.
    for (const auto& [key, value] : attrs) sub->m_dicAttr().set(key, value);
    _arHead[head]->m_arSub().push_back(std::move(sub));
}

void CFoldList::AddLastHeadSub(const std::string& title, const Dictionary& attrs) {
    if (_arHead.empty()) return;
    AddHeadSub(_arHead.size() - 1, title, attrs);
}

void CFoldList::AddItem(const CQueueDictionary& items, const HeadTitleBlock& headTitle,
                        const SubTitleBlock& subTitle, const AttrsBlock& attrs) {
    // i is the entry's index, not the head's section, so the path passed to attrs matches a real
    // section only when the list had no heads before.
    for (size_t i = 0; i < items.count(); ++i) {
        const Value key = items.getKeyForIndex(i);
        AddHead(headTitle ? headTitle(key) : key.stringValue());
        const Value value = items.getValueForIndex(i);
        const Array* elements = value.array();
        // An entry whose value is not an array becomes a head with no sub items.
        if (!elements) continue;
        for (size_t j = 0; j < elements->size(); ++j) {
            const Value& element = (*elements)[j];
            const NSIndexPath path(static_cast<int>(i), static_cast<int>(j));
            AddLastHeadSub(subTitle ? subTitle(element) : element.stringValue(),
                           attrs ? attrs(path) : Dictionary{});
        }
    }
}

void CFoldList::ResetHead() {
    _arHead.clear();
    _lastIndexPath.reset();
}

bool CFoldList::validHead(int section) const {
    return section >= 0 && static_cast<size_t>(section) < _arHead.size();
}

std::shared_ptr<CItemData> CFoldList::itemAt(const NSIndexPath& path) const {
    // A negative or out-of-range section or row gives null instead of indexing past the vectors.
    if (!validHead(path.section()) || path.row() < 0) return nullptr;
    const auto& subs = _arHead[static_cast<size_t>(path.section())]->m_arSub();
    if (static_cast<size_t>(path.row()) >= subs.size()) return nullptr;
    return subs[static_cast<size_t>(path.row())];
}

// --- Folding ---------------------------------------------------------------------------------

void CFoldList::ExpandFoldItem(int section) {
    // The weak capture makes the delayed call do nothing if the list is destroyed before
    // kExpandDelay elapses.
    dispatchMainThreadAfterDelay(kExpandDelay, [weak = weakSelf(), section] {
        if (auto list = weak.lock()) list->foldOrUnfold(section);
    });
}

void CFoldList::HeadClick(UIButton& head) {
    // Only head buttons placed directly in this list count, and only while some part of them lies
    // inside the bounds.
    if (head.superview() != this) return;
    const CGRect shown = CGRectIntersection(head.frame(), bounds());
    if (CGRectIsEmpty(shown)) return;
    // The tag carries the section number, which makeHeadButton and makeHeadView set.
    const int section = static_cast<int>(head.tag());
    if (auto owner = m_foldlistdelegate(); owner && owner->responds(FoldOp::HeadClick))
        owner->HeadClick(*this, section);
    foldOrUnfold(section);
}

std::shared_ptr<UIView> CFoldList::storedHeadView(int section) {
    return dicCellhead().get(foldListSectionKey(section)).objectAs<UIView>();
}

void CFoldList::foldOrUnfold(int section) {
    // Without section headers there are no head views, so the one-section rule is skipped and the
    // rows toggle without an arrow.
    if (!_bShowheadsection) {
        toggle(section, nullptr);
        return;
    }
    auto head = storedHeadView(section);
    // If the table never asked for this head's view, the tap or expansion is dropped.
    if (!head) return;
    if (_bOnesectionunfold) {
        // Every other open section is folded first, and each fold is wrapped in the will and did
        // delegate calls; the delegate is fetched again after the toggle.
        for (size_t i = 0; i < _arHead.size(); ++i) {
            const int other = static_cast<int>(i);
            if (other == section || _arHead[i]->isFolded()) continue;
            auto owner = m_foldlistdelegate();
            if (owner && owner->responds(FoldOp::OneSectionWillFold))
                owner->OneSectionWillFold(*this, other);
            auto otherHead = storedHeadView(other);
            toggle(other, otherHead.get());
            owner = m_foldlistdelegate();
            if (owner && owner->responds(FoldOp::OneSectionDidFold))
                owner->OneSectionDidFold(*this, other);
        }
    }
    // The stored head was tagged with its section, so this toggles the same section that was asked
    // for.
    toggle(static_cast<int>(head->tag()), head.get());
}

bool CFoldList::tableMatchesModel(int section, int expectedRows) {
    // The UITableView:: qualification asks the table what it currently shows, not this object's
    // data-source answer.
    return UITableView::numberOfSections() == static_cast<int>(_arHead.size()) &&
           UITableView::numberOfRowsInSection(section) == expectedRows;
}

void CFoldList::toggle(int section, UIView* headView) {
    if (!validHead(section)) return;
    auto head = _arHead[static_cast<size_t>(section)];
    // A folded head is being opened, so the table must still show 0 rows; an open head being
    // folded must still show all count rows.
    const bool unfolding = head->isFolded();
    const int count = static_cast<int>(head->m_arSub().size());
    const bool matches = tableMatchesModel(section, unfolding ? 0 : count);
    // The flag flips before the row updates, so during endUpdates the data source already answers
    // the new count, as an insertion or deletion requires.
    head->setFolded(!unfolding);
    if (!matches) {
        // Heads or sub items came without a reload: rows cannot be updated one by one.
        reloadData();
        return;
    }
    // An empty head only flips its flag; there are no rows to animate, and its arrow is hidden.
    if (count == 0) return;
    if (UIView* arrow = headView ? headView->viewWithTag(kHeadArrowTag) : nullptr) {
        // Holding the arrow through a shared pointer keeps it alive until the animation block
        // runs.
        auto turned = std::static_pointer_cast<UIView>(arrow->shared_from_this());
        // Open heads turn their arrow a quarter turn, and folded heads return it to the identity
        // transform.
        const CGAffineTransform pose = unfolding
                                           ? CGAffineTransformMakeRotation(std::numbers::pi / 2)
                                           : CGAffineTransformIdentity;
        UIView::animateWithDuration(kArrowTurnDuration,
                                    [turned, pose] { turned->setTransform(pose); });
    }
    std::vector<NSIndexPath> paths;
    paths.reserve(static_cast<size_t>(count));
    // Example: section 2 with 3 sub items gives the paths (2,0), (2,1) and (2,2).
    for (int row = 0; row < count; ++row) paths.emplace_back(section, row);
    beginUpdates();
    if (unfolding) {
        insertRowsAtIndexPaths(paths, UITableViewRowAnimation::Fade);
    } else {
        deleteRowsAtIndexPaths(paths, UITableViewRowAnimation::Fade);
    }
    endUpdates();
}

// --- Selection and deletion ----------------------------------------------------------------------

std::shared_ptr<CItemData> CFoldList::GetCheckMarkItemData() const {
    // Null when nothing was marked or when the marked path no longer points into the model.
    return _lastIndexPath ? itemAt(*_lastIndexPath) : nullptr;
}

void CFoldList::deleteLastSelectedCell(const NSIndexPath& indexPath) {
    if (!itemAt(indexPath)) return;
    auto& subs = _arHead[static_cast<size_t>(indexPath.section())]->m_arSub();
    // itemAt has already checked both indices, so the erase stays within the vector.
    subs.erase(subs.begin() + indexPath.row());
    // The marked item keeps its mark: its path follows the rows that moved up.
    if (_lastIndexPath && _lastIndexPath->section() == indexPath.section()) {
        if (_lastIndexPath->row() == indexPath.row()) {
            _lastIndexPath.reset();
        } else if (_lastIndexPath->row() > indexPath.row()) {
            _lastIndexPath = NSIndexPath(indexPath.section(), _lastIndexPath->row() - 1);
        }
    }
    reloadData();
}

std::string CFoldList::checkMarkKey() const {
    auto owner = m_foldlistdelegate();
    // An empty key switches check marks off everywhere.
    if (!owner || !owner->responds(FoldOp::CheckMarkKeyName)) return {};
    return owner->CheckMarkKeyName();
}

// --- Table data --------------------------------------------------------------------------------

int CFoldList::numberOfSectionsInTableView(UITableView& /*table*/) {
    return static_cast<int>(_arHead.size());
}

int CFoldList::numberOfRowsInSection(UITableView& /*table*/, int section) {
    if (!validHead(section)) return 0;
    const auto& head = _arHead[static_cast<size_t>(section)];
    // A folded head shows no rows even when it has sub items.
    return head->isFolded() ? 0 : static_cast<int>(head->m_arSub().size());
}

double CFoldList::heightForRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& path) {
    auto owner = m_foldlistdelegate();
    if (owner && owner->responds(FoldOp::HeightForRow))
        return owner->FoldListHeightForRowAtIndexPath(*this, path);
    return kDefaultHeight;
}

double CFoldList::heightForHeaderInSection(UITableView& /*table*/, int section) {
    // A height of 0 hides the headers when head sections are switched off.
    if (!_bShowheadsection) return 0;
    auto owner = m_foldlistdelegate();
    if (owner && owner->responds(FoldOp::HeightForHeader))
        return owner->FoldListHeightForHeaderInSection(*this, section);
    return kDefaultHeight;
}

std::shared_ptr<UIButton> CFoldList::makeHeadButton(CGRect frame, int section) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setTag(section);
    // The button captures the list weakly, so a head view never keeps the list alive.
    button->addTarget(this,
                      {"HeadClick:",
                       [weak = weakSelf()](UIControl& sender, UIEvent*) {
                           if (auto list = weak.lock())
                               list->HeadClick(static_cast<UIButton&>(sender));
                       }},
                      UIControlEventTouchUpInside);
    return button;
}

std::shared_ptr<UIView> CFoldList::makeHeadView(int section) {
    const auto& head = _arHead[static_cast<size_t>(section)];
    auto owner = m_foldlistdelegate();
    if (owner && owner->responds(FoldOp::ViewForHeader)) {
        if (auto custom =
                owner->FoldListTitleViewForHeaderInSection(*this, head->m_szTitle(), section)) {
            // A button from the delegate becomes the head itself once it is tagged and wired. Any
            // other view is wrapped in a plain button of its size, so taps still toggle.
            if (auto button = std::dynamic_pointer_cast<UIButton>(custom)) {
                button->setTag(section);
                button->addTarget(this,
                                  {"HeadClick:",
                                   [weak = weakSelf()](UIControl& sender, UIEvent*) {
                                       if (auto list = weak.lock())
                                           list->HeadClick(static_cast<UIButton&>(sender));
                                   }},
                                  UIControlEventTouchUpInside);
                return button;
            }
            const CGSize size = custom->bounds().size;
            auto holder = makeHeadButton(CGRectMake(0, 0, size.width, size.height), section);
            holder->addSubview(custom);
            return holder;
        }
    }

    auto button = makeHeadButton(CGRectMake(0, 0, kHeadWidth, kDefaultHeight), section);
    if (_headbgimage) {
        UIButtonExtend::SetBackgroundImage(*button, _headbgimage);
    } else {
        button->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    }
    CGFloat textX = 10;
    // A delegate that answers the head image call gets the image column, even for a head it
    // gives no image: the texts of all heads then start at the same x.
    if (owner && owner->responds(FoldOp::TitleImage)) {
        auto iconView = std::make_shared<UIImageView>(owner->FoldListTitleImage(*this, section));
        const CGSize size = iconView->frame().size;
        iconView->setFrame(
            CGRectMake(15, (kDefaultHeight - size.height) * 0.5, size.width, size.height));
        iconView->setTag(kHeadIconTag);
        button->addSubview(iconView);
        textX = 42;
    }
    auto label = std::make_shared<UILabel>(CGRectMake(textX, 0, 260, kDefaultHeight));
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextAlignment(NSTextAlignment::Left);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(foldListTextColor());
    // By default a head with 3 sub items reads, for example, "Fruit  [3]".
    const auto count = head->m_arSub().size();
    if (owner && owner->responds(FoldOp::HeadTitle)) {
        label->setText(owner->FoldListTitle(*this, head->m_szTitle(), section));
    } else {
        label->setText(head->m_szTitle() + "  [" + std::to_string(count) + "]");
    }
    button->addSubview(label);
    if (_headcellarrow) {
        auto arrow = std::make_shared<UIImageView>(_headcellarrow);
        const CGSize size = arrow->frame().size;
        // The arrow sits 10 points in from the list's right edge and is centred vertically; an
        // arrow 20 high gets y = (50 - 20) / 2 = 15.
        arrow->setFrame(CGRectMake(frame().size.width - size.width - 10,
                                   (kDefaultHeight - size.height) * 0.5, size.width, size.height));
        arrow->setTag(kHeadArrowTag);
        arrow->setHidden(count == 0);
        // A head rebuilt while its section is open starts with the turned arrow that toggle would
        // have set.
        if (!head->isFolded())
            arrow->setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 2));
        button->addSubview(arrow);
    }
    return button;
}

std::shared_ptr<UIView> CFoldList::viewForHeaderInSection(UITableView& /*table*/, int section) {
    if (!_bShowheadsection || !validHead(section)) return nullptr;
    // The table asks again after every row update: the stored head keeps its arrow's turn, and
    // the delegate's head calls are asked once per reload. A reload builds every head anew.
    if (auto stored = storedHeadView(section)) return stored;
    auto view = makeHeadView(section);
    dicCellhead().set(foldListSectionKey(section), Value(view));
    return view;
}

void CFoldList::configureDefaultCell(UITableViewCell& cell, const NSIndexPath& path,
                                     const CItemData& item) {
    auto owner = m_foldlistdelegate();
    std::shared_ptr<UIImage> image;
    const bool workflowImage = owner && owner->responds(FoldOp::WorkflowImage);
    const bool textImage = owner && owner->responds(FoldOp::TextImage);
    if (workflowImage) image = owner->WorkflowImage(item.m_dicAttr());
    // WorkflowImage is asked first, and FoldListTextImage only when it gave no image.
    if (!image && textImage) image = owner->FoldListTextImage(*this, path);

    const auto& content = cell.contentView();
    // Reused cells already hold the tagged image view and label, so those views are found and
    // updated instead of added again.
    auto* imageView = dynamic_cast<UIImageView*>(content->viewWithTag(kCellImageTag));
    if (image) {
        if (!imageView) {
            auto made = std::make_shared<UIImageView>();
            made->setTag(kCellImageTag);
            content->addSubview(made);
            imageView = made.get();
        }
        // The image is drawn as a square whose side is capped at 36. Example: an image 48 high
        // gives side 36 and inset (50 - 36) / 2 = 7, so the frame is (12, 7, 36, 36).
        const CGFloat side = std::min<CGFloat>(image->size().height, kCellImageSide);
        const CGFloat inset = (kDefaultHeight - side) * 0.5;
        imageView->setFrame(CGRectMake(inset + 5, inset, side, side));
        imageView->setImage(image);
        imageView->setHidden(false);
    } else if (imageView) {
        imageView->setImage(nullptr);
        // A reused cell loses the previous row's image.
        imageView->setHidden(true);
    }

    // The text column depends on whether the delegate answers an image call, not on whether an
    // image came back, so texts stay aligned.
    const CGFloat textX = workflowImage || textImage ? 55 : 20;
    auto* label = dynamic_cast<UILabel*>(content->viewWithTag(kCellTextTag));
    if (!label) {
        auto made = std::make_shared<UILabel>();
        made->setTag(kCellTextTag);
        made->setFont(UIFont::systemFontOfSize(15));
        made->setTextColor(foldListTextColor());
        made->setBackgroundColor(UIColor::clearColor());
        made->setTextAlignment(NSTextAlignment::Left);
        content->addSubview(made);
        label = made.get();
    }
    label->setFrame(CGRectMake(textX, 0, 260, kDefaultHeight));
    label->setText(item.m_szTitle());

    // Disclosure mode shows the indicator and never shows check marks.
    if (_tableViewCellaccessoryType == kAccessoryDisclosure) {
        cell.setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        return;
    }
    const std::string key = checkMarkKey();
    // A row is marked when its item's attribute under the check-mark key is true.
    const bool marked = !key.empty() && item.m_dicAttr().get(key).boolValue();
    cell.setAccessoryType(marked ? UITableViewCellAccessoryType::Checkmark
                                 : UITableViewCellAccessoryType::None);
}

std::shared_ptr<UITableViewCell> CFoldList::cellForRowAtIndexPath(UITableView& /*table*/,
                                                                  const NSIndexPath& path) {
    auto item = itemAt(path);
    // A path outside the model still gets a cell, built from an empty item.
    if (!item) item = std::make_shared<CItemData>();
    auto owner = m_foldlistdelegate();
    if (owner && owner->responds(FoldOp::CellForRow)) {
        if (auto cell = owner->FoldListTextCellForRowAtIndexPath(*this, item->m_szTitle(), path))
            return cell;
    }
    // Only newly created cells get the background views; reused cells keep the ones they already
    // have.
    auto cell = dequeueReusableCellWithIdentifier(kCellReuseIdentifier);
    if (!cell) {
        cell = std::make_shared<CCustomBaseTableViewCell>(UITableViewCellStyle::Default,
                                                          kCellReuseIdentifier);
        if (_cellselectedimage) {
            cell->setSelectedBackgroundView(std::make_shared<UIImageView>(_cellselectedimage));
        } else {
            auto selected = std::make_shared<UIView>();
            selected->setBackgroundColor(
                UIColor::colorWithRed(143 / 255.0, 193 / 255.0, 255 / 255.0, 1));
            cell->setSelectedBackgroundView(selected);
        }
        if (_cellbgimage) cell->setBackgroundView(std::make_shared<UIImageView>(_cellbgimage));
    }
    configureDefaultCell(*cell, path, *item);
    return cell;
}

// --- Selection and editing ---------------------------------------------------------------------

std::optional<NSIndexPath> CFoldList::willSelectRowAtIndexPath(UITableView& /*table*/,
                                                               const NSIndexPath& path) {
    auto item = itemAt(path);
    // Returning no path refuses the selection of a row outside the model.
    if (!item) return std::nullopt;
    auto owner = m_foldlistdelegate();
    if (owner && owner->responds(FoldOp::WillSelectRow))
        return owner->FoldListAttrsWillSelectRowAtIndexPath(*this, item->m_dicAttr(), path);
    return path;
}

void CFoldList::didSelectRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& path) {
    auto item = itemAt(path);
    if (!item) return;
    if (auto owner = m_foldlistdelegate(); owner && owner->responds(FoldOp::DidSelectRow))
        owner->FoldListAttrsDidSelectRowAtIndexPath(*this, item->m_dicAttr(), path);
    // Marks and _lastIndexPath are kept only in single-choice mode.
    if (_tableViewCellaccessoryType != kAccessorySingleChoice) return;
    // The delegate may have changed the model: look the row up again.
    item = itemAt(path);
    if (!item) return;
    const std::string key = checkMarkKey();
    if (!key.empty()) {
        // The previous item loses its mark in the model. A cell that the table does not return
        // picks up the change the next time it is configured.
        if (_lastIndexPath && *_lastIndexPath != path) {
            if (auto previous = itemAt(*_lastIndexPath)) {
                previous->m_dicAttr().set(key, Value(false));
                if (auto cell = UITableView::cellForRowAtIndexPath(*_lastIndexPath))
                    cell->setAccessoryType(UITableViewCellAccessoryType::None);
            }
        }
        item->m_dicAttr().set(key, Value(true));
        if (auto cell = UITableView::cellForRowAtIndexPath(path))
            cell->setAccessoryType(UITableViewCellAccessoryType::Checkmark);
    }
    // The path is recorded even without a key, so GetCheckMarkItemData still finds the last chosen
    // item.
    _lastIndexPath = path;
}

bool CFoldList::canEditRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& /*path*/) {
    return _bCanEdit;
}

UITableViewCellEditingStyle CFoldList::editingStyleForRowAtIndexPath(UITableView& /*table*/,
                                                                     const NSIndexPath& /*path*/) {
    return _bCanEdit ? UITableViewCellEditingStyle::Delete : UITableViewCellEditingStyle::None;
}

void CFoldList::commitEditingStyle(UITableView& /*table*/, UITableViewCellEditingStyle style,
                                   const NSIndexPath& path) {
    // The delegate is told before the item is removed, so it can still read the model at that
    // path.
    if (!_bCanEdit || style != UITableViewCellEditingStyle::Delete || !itemAt(path)) return;
    if (auto owner = m_foldlistdelegate(); owner && owner->responds(FoldOp::SubItemDelete))
        owner->SubItemDelete(path);
    deleteLastSelectedCell(path);
}

void CFoldList::refreshTableContent(CCustomBaseTableView& /*table*/) {
    // Hands the pull-to-refresh release on to the delegate, which does the reloading.
    if (auto owner = m_foldlistdelegate(); owner && owner->responds(FoldOp::PullRefreshFoldList))
        owner->PullRefreshFoldList();
}
