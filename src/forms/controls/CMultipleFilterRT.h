#pragma once
// The multiple filter: drills down through the tree of its data-source rows; a leaf records its
// row as the selected data and hands the control's link to the form screen.

#include "CMultipleLayerRT.h"

class CMultipleFilterRT : public CMultipleLayerRT {
public:
    using CMultipleLayerRT::CMultipleLayerRT;
    std::string className() const override { return "CMultipleFilterRT"; }
    std::shared_ptr<CMultipleFilterRTAtt> att() const;

    // Shows the root layer again (after the rows arrived), without sliding.
    void Reload() override;
    void CreateView(const CMultipleFilterRTAtt::Nodes& nodes, const Complete& complete);
    using CMultipleLayerRT::ItemClickAtIndex;
    void ItemClickAtIndex(unsigned index, const Complete& complete) override;
};
