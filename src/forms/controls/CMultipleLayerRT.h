#pragma once
// The base of the controls that drill down through a tree one layer at a time. Each layer is a
// table or a tile wall covering the control, added on top of the one before; choosing an item
// with children slides the next layer in from the right (0.3 s), and GoBack slides it out.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CMultipleLayerItem.h"
#include "CMultipleLayerRTAtt.h"
#include "CMultipleLayerRTDelegate.h"
#include "CRichTextCtrl.h"
#include "CTileWallView.h"
#include "UITableView.h"

class CMultipleLayerRT : public CRichTextCtrl,
                         public UITableViewDataSource,
                         public UITableViewDelegate,
                         public CTileWallViewDelegate {
public:
    using Layer = std::vector<CMultipleLayerItem>;
    using Complete = std::function<void()>;
    static constexpr double kSlideDuration = 0.3;
    static constexpr CGFloat kRowHeight = 50;

    CMultipleLayerRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                     std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CMultipleLayerRT"; }

    std::shared_ptr<CMultipleLayerRTAtt> layerAtt() const;
    const std::vector<Layer>& m_arDatasource() const { return m_layers; }
    const std::vector<std::shared_ptr<UIView>>& layerViews() const { return m_views; }
    bool isSliding() const { return m_sliding; }
    // The page sizes full-screen controls after creating them: the layers follow.
    void setFrame(CGRect frame) override;

    // Pushes a layer and adds its view on top.
    void pushLayer(Layer items, const Complete& complete);
    // Empties the stack and removes the layer views.
    void removeLayers();
    // A tap on an item of the top layer.
    void ItemClickAtIndex(unsigned index);
    virtual void ItemClickAtIndex(unsigned index, const Complete& complete);
    // The form screen's back action: true when handled here, false on the first layer.
    bool GoBack();

    // --- Table --------------------------------------------------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    // --- Tile wall ----------------------------------------------------------------------
    unsigned numberOfTilesInTileWallView(CTileWallView& wall) override;
    std::shared_ptr<CTileView> tileWallViewTileAtIndex(CTileWallView& wall,
                                                       unsigned index) override;
    void tileWallViewDidSelectedTileAtIndex(CTileWallView& wall, unsigned index) override;
    // Two tiles a row, square.
    CGSize sizeOfTileInTileWallView(CTileWallView& wall) override;

protected:
    // The slide-in of the top layer's view over the one below.
    void slideIn();
    CMultipleLayerRTDelegate* screenDelegate() const;

private:
    std::shared_ptr<UIView> CreateViewWithItems();

    std::vector<Layer> m_layers;
    std::vector<std::shared_ptr<UIView>> m_views;
    bool m_sliding = false;
};
