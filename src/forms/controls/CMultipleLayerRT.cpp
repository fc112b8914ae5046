/*
 * Base of the drill-down controls: keeps a stack of item layers and a parallel stack of views, one
 * per shown level, and serves as data source and delegate of the table or tile wall showing the
 * top layer. A tap goes through the one-argument ItemClickAtIndex, which calls the subclass's
 * two-argument form; that either pushes the next layer through pushLayer with slideIn as
 * completion, or records the selection and calls the screen delegate. GoBack slides the top view
 * off and pops both stacks when the animation ends, and m_sliding blocks taps and further backs
 * meanwhile. CMultipleFilterRT builds layers from data-source tree nodes, CMultipleGroupRT from
 * the form's queue tree.
 */
#include "CMultipleLayerRT.h"

#include "CCustomBaseTableView.h"
#include "CCustomBaseTableViewCell.h"
#include "CMultipleFilterRT.h"
#include "CMultipleGroupRT.h"
#include "CTileView.h"
#include "CTopicIconServices.h"

#include <algorithm>

CMultipleLayerRT::CMultipleLayerRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                                   std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    // Marks the optional row-height, row-selection, tile-selection and tile-size callbacks as
    // implemented, for views that check these flags.
    OptionalMethods<UITableViewDelegateOp>::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    CTileWallViewDelegate::setResponds(
        {CTileWallViewDelegateOp::DidSelectTile, CTileWallViewDelegateOp::SizeOfTile});
}

std::shared_ptr<CMultipleLayerRTAtt> CMultipleLayerRT::layerAtt() const {
    // Null when the attribute is not a layer attribute; CreateViewWithItems then takes type -1 and
    // builds no view.
    return std::dynamic_pointer_cast<CMultipleLayerRTAtt>(m_att());
}

CMultipleLayerRTDelegate* CMultipleLayerRT::screenDelegate() const {
    return dynamic_cast<CMultipleLayerRTDelegate*>(m_delegate().lock().get());
}

std::shared_ptr<UIView> CMultipleLayerRT::CreateViewWithItems() {
    const auto att = layerAtt();
    const int type = att ? att->m_type() : -1;
    // The views get only weak pointers, so they do not keep the control alive.
    const auto self = std::static_pointer_cast<CMultipleLayerRT>(sharedCtrl());
    if (type == CMultipleLayerRTAtt::kLayerTable) {
        auto table = std::make_shared<CCustomBaseTableView>(bounds(), UITableViewStyle::Plain);
        table->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
        table->UITableView::setDelegate(std::weak_ptr<UITableViewDelegate>(self));
        // reloadData reads the layer just pushed, because pushLayer appends to m_layers before
        // calling here.
        table->reloadData();
        return table;
    }
    if (type == CMultipleLayerRTAtt::kLayerTiles) {
        auto wall = std::make_shared<CTileWallView>(bounds());
        wall->setDelegate(std::weak_ptr<CTileWallViewDelegate>(self));
        wall->reloadData();
        return wall;
    }
    // Any other kind shows nothing.
    return nullptr;
}

void CMultipleLayerRT::pushLayer(Layer items, const Complete& complete) {
    m_layers.push_back(std::move(items));
    auto view = CreateViewWithItems();
    // The stack and the views stay in step: a kind without a view keeps an empty place.
    if (!view) view = std::make_shared<UIView>(bounds());
    m_views.push_back(view);
    addSubview(view);
    // Runs at once after the view is added; a tap passes slideIn, while Reload and didCreate pass
    // nothing, so the first layer appears without sliding.
    if (complete) complete();
}

void CMultipleLayerRT::removeLayers() {
    for (const auto& view : m_views) view->removeFromSuperview();
    m_views.clear();
    m_layers.clear();
    // After this a back slide still running finds the view stack empty in its completion and pops
    // nothing.
    m_sliding = false;
}

void CMultipleLayerRT::slideIn() {
    // The root layer has nothing to slide over.
    if (m_views.size() < 2) return;
    const auto top = m_views.back();
    const auto below = m_views[m_views.size() - 2];
    const CGRect place = top->frame();
    const CGFloat width = place.size.width;
    // Example width 320: the new view goes from x 320 to 0 while the one below goes from 0 to
    // -320, matching setFrame's rule that lower layers wait one width to the left.
    top->setFrame(CGRectOffset(place, width, 0));
    const CGRect belowPlace = below->frame();
    UIView::animateWithDuration(kSlideDuration, [top, below, place, belowPlace] {
        top->setFrame(place);
        below->setFrame(CGRectOffset(belowPlace, -belowPlace.size.width, 0));
    });
}

void CMultipleLayerRT::ItemClickAtIndex(unsigned index) {
    // A tap while a layer slides out would push onto the layer that is leaving.
    if (m_sliding) return;
    ItemClickAtIndex(index, [this] { slideIn(); });
}

// The base ignores taps; subclasses decide between drilling down and selecting.
void CMultipleLayerRT::ItemClickAtIndex(unsigned /*index*/, const Complete& /*complete*/) {}

bool CMultipleLayerRT::GoBack() {
    // A back slide is running: this back action is taken, and nothing more is popped.
    if (m_sliding) return true;
    // Returns false only at the root, so the back action is left to the caller there.
    if (m_views.size() < 2) return false;
    m_sliding = true;
    const auto top = m_views.back();
    const auto below = m_views[m_views.size() - 2];
    const CGRect topPlace = top->frame();
    const CGRect belowPlace = below->frame();
    const std::weak_ptr<CMultipleLayerRT> weakSelf =
        std::static_pointer_cast<CMultipleLayerRT>(sharedCtrl());
    UIView::animateWithDuration(
        kSlideDuration,
        [top, below, topPlace, belowPlace] {
            top->setFrame(CGRectOffset(topPlace, topPlace.size.width, 0));
            below->setFrame(
                CGRectMake(0, belowPlace.origin.y, belowPlace.size.width, belowPlace.size.height));
        },
        [weakSelf, top](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->m_sliding = false;
            // Pops only when the view that slid off is still the top, so a clear or push during
            // the slide leaves the stacks untouched.
            if (self->m_views.empty() || self->m_views.back() != top) return;
            top->removeFromSuperview();
            self->m_views.pop_back();
            self->m_layers.pop_back();
        });
    return true;
}

// ---- Table ---------------------------------------------------------------------------------

int CMultipleLayerRT::numberOfRowsInSection(UITableView& /*table*/, int /*section*/) {
    // Rows and tiles always come from the top layer.
    return m_layers.empty() ? 0 : static_cast<int>(m_layers.back().size());
}

std::shared_ptr<UITableViewCell> CMultipleLayerRT::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
        // The disclosure arrow is set only when a cell is created; reused cells keep it.
        cell = std::make_shared<CCustomBaseTableViewCell>(UITableViewCellStyle::Default, "cell");
        cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    }
    const auto row = static_cast<size_t>(indexPath.row());
    if (!m_layers.empty() && row < m_layers.back().size())
        cell->textLabel()->setText(m_layers.back()[row].title);
    return cell;
}

double CMultipleLayerRT::heightForRowAtIndexPath(UITableView& /*table*/,
                                                 const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

void CMultipleLayerRT::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    // The row is deselected before the tap runs, so it does not stay highlighted while the next
    // layer slides in.
    table.deselectRowAtIndexPath(indexPath, true);
    ItemClickAtIndex(static_cast<unsigned>(indexPath.row()));
}

// ---- Tile wall -----------------------------------------------------------------------------

unsigned CMultipleLayerRT::numberOfTilesInTileWallView(CTileWallView& /*wall*/) {
    return m_layers.empty() ? 0u : static_cast<unsigned>(m_layers.back().size());
}

std::shared_ptr<CTileView> CMultipleLayerRT::tileWallViewTileAtIndex(CTileWallView& wall,
                                                                     unsigned index) {
    if (m_layers.empty() || index >= m_layers.back().size()) return nullptr;
    const auto& item = m_layers.back()[index];
    const CGSize size = wall.tileSize();
    auto tile = std::make_shared<CTileView>(CGRectMake(0, 0, size.width, size.height));
    const auto topics = CTopicIconServices::shared();
    // The background colour follows the tile's position in the layer.
    tile->setTitle(item.title, item.icon,
                   topics ? topics->topiceIconBackgroundColorForAffairIndex(index) : nullptr,
                   nullptr);
    return tile;
}

CGSize CMultipleLayerRT::sizeOfTileInTileWallView(CTileWallView& wall) {
    // Two tiles per row with three gaps: with a wall 320 wide and a gap of 10, side = (320 - 30) /
    // 2 = 145; walls narrower than three gaps give 0.
    const CGFloat side =
        std::max<CGFloat>(0, (wall.bounds().size.width - 3 * CTileWallView::kGap) / 2);
    return CGSizeMake(side, side);
}

void CMultipleLayerRT::setFrame(CGRect frame) {
    const CGSize old = bounds().size;
    CRichTextCtrl::setFrame(frame);
    const CGSize size = bounds().size;
    // A move without a size change keeps the views' frames as they are.
    if (old.width == size.width && old.height == size.height) return;
    // The top layer fills the control; the ones below wait one width to the left.
    for (size_t i = 0; i < m_views.size(); ++i) {
        const CGFloat x = i + 1 == m_views.size() ? 0 : -size.width;
        m_views[i]->setFrame(CGRectMake(x, 0, size.width, size.height));
        // Tile walls reload because their tile size is derived from the width.
        if (auto* wall = dynamic_cast<CTileWallView*>(m_views[i].get())) wall->reloadData();
    }
}

void CMultipleLayerRT::tileWallViewDidSelectedTileAtIndex(CTileWallView& /*wall*/, unsigned index) {
    ItemClickAtIndex(index);
}

// ---- Multiple filter -------------------------------------------------------------------------

std::shared_ptr<CMultipleFilterRTAtt> CMultipleFilterRT::att() const {
    return std::dynamic_pointer_cast<CMultipleFilterRTAtt>(m_att());
}

void CMultipleFilterRT::Reload() {
    // Clears every layer first, so a reload always starts again at the root.
    removeLayers();
    const auto filter = att();
    if (!filter) return;
    // Root nodes are those whose parent id equals the control's text, or an empty id without text;
    // with none the control stays empty.
    const auto layer = filter->FindTreeNodesWithParentID(filter->m_szText().value_or(""));
    if (!layer.empty()) CreateView(layer, nullptr);
}

void CMultipleFilterRT::CreateView(const CMultipleFilterRTAtt::Nodes& nodes,
                                   const Complete& complete) {
    Layer items;
    // Rows name no workflow: every item takes the next topic icon in turn.
    const auto topics = CTopicIconServices::shared();
    for (const auto& node : nodes) {
        items.push_back(
            {node->m_szTitle, topics ? topics->topiceIconForAffair("") : nullptr, node->m_szID});
    }
    pushLayer(std::move(items), complete);
}

void CMultipleFilterRT::ItemClickAtIndex(unsigned index, const Complete& complete) {
    const auto filter = att();
    if (!filter || m_arDatasource().empty() || index >= m_arDatasource().back().size()) return;
    const std::string nodeId = m_arDatasource().back()[index].attachParam;
    const auto layer = filter->FindTreeNodesWithParentID(nodeId);
    // A node with children drills down; one without is a leaf.
    if (!layer.empty()) {
        CreateView(layer, complete);
        return;
    }
    if (const auto node = filter->FindMultipleFilterDataWithID(nodeId))
        filter->setM_dicSelecteditemdata(node->m_infoDictionary);
    // Without a screen delegate of this type the selection is recorded and nobody is told.
    if (auto* screen = screenDelegate())
        screen->MultipleFilterRTItemClick(*this, filter->m_linkatt());
}

// ---- Multiple group --------------------------------------------------------------------------

namespace {

constexpr std::string_view kMultipleGroupAffairScheme = "qz-affairs://";

// A leaf linking to an affair shows that affair's topic icon when the enterprise maps its
// workflows to icons; other nodes take the next icon in turn. Without a map the title picks
// the built-in icon.
std::shared_ptr<UIImage> multipleGroupIcon(const CQueueDictionary::PairPtr& pair,
                                           const std::string& title) {
    const auto topics = CTopicIconServices::shared();
    if (!topics) return nullptr;
    // Without an enterprise map the icon is looked up by the title.
    if (!topics->hasEnterpriseTopic()) return topics->topiceIconForAffairName(title);
    std::string workflow;
    if (const auto leaf = CMultipleGroupRTAtt::nodeOfPair(pair).objectAs<CRichTextCtrlAtt>()) {
        const std::string link = leaf->m_szLink().value_or("");
        if (link.starts_with(kMultipleGroupAffairScheme))
            workflow = link.substr(kMultipleGroupAffairScheme.size());
    }
    return topics->topiceIconForAffair(workflow);
}

}  // namespace

CMultipleGroupRT::CMultipleGroupRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                                   std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CMultipleLayerRT(frame, std::move(attribute), std::move(ctrldelegate)) {}

std::shared_ptr<CMultipleGroupRTAtt> CMultipleGroupRT::att() const {
    return std::dynamic_pointer_cast<CMultipleGroupRTAtt>(m_att());
}

void CMultipleGroupRT::CreateView(const std::shared_ptr<CQueueDictionary>& subtree,
                                  const Complete& complete) {
    Layer items;
    if (subtree) {
        for (const auto& pair : subtree->arQueue()) {
            if (!pair) continue;
            const std::string title = CMultipleGroupRTAtt::titleOfPair(pair);
            // The id key becomes the node id that FindTreeNodesWithID resolves on a tap.
            items.push_back({title, multipleGroupIcon(pair, title), pair->idKey().stringValue()});
        }
    }
    pushLayer(std::move(items), complete);
}

void CMultipleGroupRT::ItemClickAtIndex(unsigned index, const Complete& complete) {
    const auto group = att();
    if (!group || m_arDatasource().empty() || index >= m_arDatasource().back().size()) return;
    // A subtree drills down; any other result, a leaf attribute or neither, is handed to the
    // screen as it is.
    const Value found = group->FindTreeNodesWithID(m_arDatasource().back()[index].attachParam);
    if (const auto subtree = found.objectAs<CQueueDictionary>()) {
        CreateView(subtree, complete);
        return;
    }
    if (const auto link = found.objectAs<CRichTextCtrlAtt>()) {
        // Replaces the whole selection with one entry; a missing key or text becomes an empty
        // string.
        group->setM_dicSelecteditemdata(
            Dictionary{{group->m_szKey().value_or(""), Value(link->m_szText().value_or(""))}});
    }
    if (auto* screen = screenDelegate()) screen->MultipleGroupRTItemClick(*this, found);
}

void CMultipleGroupRT::didCreate() {
    CMultipleLayerRT::didCreate();
    const auto group = att();
    const auto tree = group ? group->m_qdTree() : nullptr;
    // A missing or empty tree shows nothing; unlike Reload, existing layers are not removed first.
    if (tree && !tree->arQueue().empty()) CreateView(tree, nullptr);
}
