#pragma once
// A grid of form buttons, 64 points wide, built from one dictionary per button in grid
// order: "picture" (image name), "viewID", "buttonxmlString", "currentIDBtns",
// "currentIDAllInfo", "buttonTitle". The columns follow the width.

#include <memory>
#include <vector>

#include "CCustomButton.h"
#include "UIView.h"
#include "Value.h"

class CNineGridViewDelegate {
public:
    virtual ~CNineGridViewDelegate() = default;
    // A button of the grid was tapped (touch up inside).
    virtual void buttonPress(CCustomButton& button) = 0;
};

class CNineGridView : public UIView {
public:
    static constexpr CGFloat kButtonSide = 64;

    CNineGridView(CGRect frame, const Array& buttons,
                  std::weak_ptr<CNineGridViewDelegate> delegate);
    std::string className() const override { return "CNineGridView"; }

    // The columns and the gap between them for a size: 74 points a column after a 10-point
    // margin each side; at least one column, and no gap with one.
    void countRowAndCol(CGFloat width, CGFloat height);
    void initBTN(const Array& buttons);
    void reSetBTNPosition();

    int col() const { return m_col; }
    CGFloat marginW() const { return m_margin_w; }
    const std::vector<std::shared_ptr<CCustomButton>>& buttons() const { return m_btnArray; }

protected:
    // A new size recounts the columns and places the buttons again.
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    std::weak_ptr<CNineGridViewDelegate> m_delegate;
    int m_row = 0;
    int m_col = 1;
    CGFloat m_margin_w = 0;
    std::vector<std::shared_ptr<CCustomButton>> m_btnArray;
};
