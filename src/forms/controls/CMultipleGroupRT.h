#pragma once
// The multiple group: drills down through the tree written in the form; a leaf records
// {key -> its text} as the selected data and is handed to the form screen.

#include "CMultipleLayerRT.h"

class CMultipleGroupRT : public CMultipleLayerRT {
public:
    CMultipleGroupRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                     std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CMultipleGroupRT"; }
    std::shared_ptr<CMultipleGroupRTAtt> att() const;
    // Shows the first layer as soon as the control can hand itself to its views.
    void didCreate() override;

    void CreateView(const std::shared_ptr<CQueueDictionary>& subtree, const Complete& complete);
    using CMultipleLayerRT::ItemClickAtIndex;
    void ItemClickAtIndex(unsigned index, const Complete& complete) override;
};
