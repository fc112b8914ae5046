#pragma once
// A button carrying the data of a form button (view id, definition text, linked control,
// current id and info) with two fixed layouts: type 8 a title over the image, type 9 the
// image above a title strip. Other types lay out as the platform button.

#include <memory>
#include <string>

#include "UIButton.h"
#include "Value.h"

class CCustomButton : public UIButton {
public:
    static constexpr int kTitleOverImage = 8;
    static constexpr int kImageAboveTitle = 9;

    // A platform custom button for types 6, 8 and 9, the platform type otherwise; clear.
    static std::shared_ptr<CCustomButton> customBtnWithType(int type);

    explicit CCustomButton(CGRect frame = CGRect{});
    std::string className() const override { return "CCustomButton"; }

    float m_width = 0;
    float m_height = 0;
    float m_textHeight = 0;
    int m_viewid = 0;
    int m_btnType = 0;
    std::string m_xmlString;
    Value m_linkCtrl;
    std::string m_currentID;
    Value m_currentInfo;

    // Both the bounds: the layouts below place title and image themselves.
    CGRect backgroundRectForBounds(CGRect bounds) const override { return bounds; }
    CGRect contentRectForBounds(CGRect bounds) const override { return bounds; }
    CGRect titleRectForContentRect(CGRect contentRect) const override;
    CGRect imageRectForContentRect(CGRect contentRect) const override;
};
