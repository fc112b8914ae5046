#pragma once
// What the multi-level controls tell their event delegate (the form screen) when a leaf is
// chosen: the filter hands its link attribute, the group the leaf it found (a link attribute,
// or nil for an empty node).

#include <memory>

#include "Value.h"

class CRichTextCtrl;
class CStaticTextRTAtt;

class CMultipleLayerRTDelegate {
public:
    virtual ~CMultipleLayerRTDelegate() = default;
    virtual void MultipleFilterRTItemClick(CRichTextCtrl& /*ctrl*/,
                                           const std::shared_ptr<CStaticTextRTAtt>& /*linkAtt*/) {}
    virtual void MultipleGroupRTItemClick(CRichTextCtrl& /*ctrl*/, const Value& /*linkAtt*/) {}
};
