#pragma once
// What a cascade selector tells its inner delegate (a containing control such as a fold list)
// after every confirmed or popup choice. An inner delegate answers by deriving from it.

class CRichTextCtrl;

class CCascadeSelectorRTDelegate {
public:
    virtual ~CCascadeSelectorRTDelegate() = default;
    virtual void cascadeSelectorRTValueChanged(CRichTextCtrl& /*ctrl*/) {}
};
