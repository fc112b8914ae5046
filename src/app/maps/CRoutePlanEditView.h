#pragma once
// The top of the route search panel: a bar to choose the means of travel (car, bus, walk)
// and to cancel, and below it the start and the end of the route with a button to swap
// them. Tapping the start or the end opens the address form; every change is handed to the
// delegate, which searches again.

#include <memory>
#include <string>
#include <vector>

#include "CMapRoutePlanData.h"
#include "CRoutePlanAddrEditViewController.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UIView.h"

class CRoutePlanEditView;

// Both operations are always sent.
class CRoutePlanEditViewDelegate {
public:
    virtual ~CRoutePlanEditViewDelegate() = default;
    // Search again with the plan (its type, direction or a place changed).
    virtual void routePlanEditViewSearchWithPlan(CRoutePlanEditView&,
                                                 const std::shared_ptr<CMapRoutePlanData>&) = 0;
    // The user cancelled the route search.
    virtual void routePlanEditViewSearchCancel(CRoutePlanEditView&) = 0;
};

class CRoutePlanEditView : public UIView, public CRoutePlanAddrEditViewControllerDelegate {
public:
    static constexpr double kSwapDuration = 0.25;
    static constexpr CGFloat kPlanHeight = 80;
    static constexpr uint32_t kGreyColor = 0x72767D;
    static constexpr uint32_t kBlueColor = 0x4A99D3;

    // Sizes itself (the frame is not used): the screen's width, bar plus 80 high.
    CRoutePlanEditView(CGRect frame, std::shared_ptr<CMapRoutePlanData> plan);
    std::string className() const override { return "CRoutePlanEditView"; }

    const std::weak_ptr<CRoutePlanEditViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CRoutePlanEditViewDelegate> d) { m_delegate = std::move(d); }

    int32_t searchType() const { return m_searchType; }
    // Moves the selection to the type's button and keeps the type.
    void setSearchType(int32_t type);
    // A travel button was tapped.
    void searchTypeChange(UIButton& sender);
    void cancelSearch();
    void reversePlan();
    // Opens the address form for the start or the end button.
    void editAddr(UIButton& sender);

    void routePlanAddrEditViewControllerCancelEdit(CRoutePlanAddrEditViewController&) override;
    void routePlanAddrEditViewControllerDidFinishedEdit(CRoutePlanAddrEditViewController&,
                                                        const Dictionary& values) override;

    const std::shared_ptr<CMapRoutePlanData>& m_curPlan() const { return _curPlan; }
    const std::vector<std::shared_ptr<UIButton>>& m_arSearchTypeBtn() const {
        return _arSearchTypeBtn;
    }
    const std::shared_ptr<UIButton>& m_cancelBtn() const { return _cancelBtn; }
    const std::shared_ptr<UIImageView>& m_startPosImageView() const { return _startPosImageView; }
    const std::shared_ptr<UIImageView>& m_endPosImageView() const { return _endPosImageView; }
    const std::shared_ptr<UIButton>& m_startAddrBtn() const { return _startAddrBtn; }
    const std::shared_ptr<UIButton>& m_endAddrBtn() const { return _endAddrBtn; }
    const std::shared_ptr<UIButton>& m_planReverseBtn() const { return _planReverseBtn; }
    const std::shared_ptr<UIView>& m_planEditView() const { return _planEditView; }
    UIButton* m_curEditSender() const { return _curEditSender; }
    CGFloat m_titleH() const { return _titleH; }
    CGFloat m_titleOffsetY() const { return _titleOffsetY; }

private:
    std::weak_ptr<CRoutePlanEditViewDelegate> m_delegate;
    int32_t m_searchType = -1;
    std::shared_ptr<CMapRoutePlanData> _curPlan;
    std::shared_ptr<UIView> _titleView;
    std::vector<std::shared_ptr<UIButton>> _arSearchTypeBtn;
    std::shared_ptr<UIButton> _cancelBtn;
    std::shared_ptr<UIView> _planEditView;
    std::shared_ptr<UIImageView> _startPosImageView;
    std::shared_ptr<UIImageView> _endPosImageView;
    std::shared_ptr<UIButton> _startAddrBtn;
    std::shared_ptr<UIButton> _endAddrBtn;
    std::shared_ptr<UIImageView> _linkImageView;
    std::shared_ptr<UIButton> _planReverseBtn;
    std::shared_ptr<UIView> _planSepLine;
    UIButton* _curEditSender = nullptr;
    // The start button shows the search's start as it was when the view was built; it keeps
    // standing for that annotation when the two are swapped.
    bool m_builtReversed = false;
    CGFloat _titleH = 40;
    CGFloat _titleOffsetY = 0;
};
