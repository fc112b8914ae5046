#pragma once
// The distance part of a store card: a spinner while the distance is being found, then a pin
// picture and the distance text flush right.

#include <memory>
#include <string>

#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

class CListRTDistanceView : public UIView {
public:
    static constexpr CGFloat kFontSize = 13;

    explicit CListRTDistanceView(CGRect frame = CGRect{});
    std::string className() const override { return "CListRTDistanceView"; }

    bool positioning() const { return m_positioning; }
    // YES spins the indicator and hides the picture and the text; NO the other way round.
    void setPositioning(bool positioning);
    const std::string& title() const { return m_title; }
    // The text on one line, cut at the tail to the width the picture leaves; the picture sits
    // 5 points left of it.
    void setTitle(const std::string& title);

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UIActivityIndicatorView>& activityIndicator() const {
        return m_activityIndicator;
    }
    const std::shared_ptr<UIImageView>& positionImageView() const { return m_positionImageView; }

private:
    std::shared_ptr<UIActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<UIImageView> m_positionImageView;
    std::shared_ptr<UILabel> m_titleLabel;
    bool m_positioning = false;
    std::string m_title;
};
