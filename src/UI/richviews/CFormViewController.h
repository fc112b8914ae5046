#pragma once
// A demo screen of the resizeable grid: 200 rows and 10 columns with a header row, a frozen
// first column and a footer row, every cell kind in its own column. A tap on a link follows
// it (it turns grey), a tap on a check mark toggles it; taps on the header do nothing. The
// links followed and the marks set are kept by the screen, so cells that scroll away and
// come back show them.
//
// The screen is made with std::make_shared: it is its grid's owner.

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "CResizeableFormView.h"
#include "UIViewController.h"

class CFormViewController : public UIViewController, public CResizeableFormViewDelegate {
public:
    static constexpr uint32_t kRowNum = 200;
    static constexpr uint32_t kColNum = 10;
    static constexpr CGFloat kTopMargin = 20;
    static constexpr const char* kBarcodeImage = "rtctrl_barcode";
    static constexpr const char* kPictureImage = "logo";

    CFormViewController();
    ~CFormViewController() override;

    std::string className() const override { return "CFormViewController"; }

    // The grid, made when the view loads.
    const std::shared_ptr<CResizeableFormView>& formView() const { return m_formView; }
    bool linkClicked(uint32_t row, uint32_t col) const {
        return m_clickedLinks.count({row, col}) > 0;
    }
    bool chosed(uint32_t row, uint32_t col) const { return m_chosen.count({row, col}) > 0; }

    void viewDidLoad() override;

    std::shared_ptr<CFormCellView> freezeFormViewCellAtIndex(CFreezeFormView& grid,
                                                             const CFormCellIndex& index) override;
    void freezeFormViewDidClickCellAtIndex(CFreezeFormView& grid,
                                           const CFormCellIndex& index) override;

private:
    std::shared_ptr<CResizeableFormView> m_formView;
    std::set<std::pair<uint32_t, uint32_t>> m_clickedLinks;
    std::set<std::pair<uint32_t, uint32_t>> m_chosen;
};
