#pragma once
// A screen hosting a centre screen and up to two side panels. Dragging the centre
// horizontally uncovers the panel on the side it moves away from; letting go opens the
// panel fully or closes it again (by a 0.25 s animation, or with flag 4 by a small physics
// simulation). While a panel is open a mask over the centre closes it on a tap.
//
// The look comes from the container's settings, which a registered embedded-container skin
// fills when the container loads: flags 1 (closed panels drawn at embedZoomScale, growing
// to full size as they open), 2 (panels slide in at half the centre's speed), 4 (physics)
// and 8 (the centre shrinks to centerZoomScale as a panel opens). Zoom and dimming values
// apply only strictly between 0 and 1.
//
// The container is also its own pan-to-previous transform delegate: one horizontal drag
// either takes the whole container back to the screen below it or, when that does not
// apply, moves its panels.

#include <cstdint>
#include <memory>

#include "CPanToPrevVclGestureRecognizer.h"
#include "CViewBaseViewController.h"

// Marks the container's drag recogniser.
class CEmbeddedVclGestureRecognizer : public UIPanGestureRecognizer {
public:
    using UIPanGestureRecognizer::UIPanGestureRecognizer;
    std::string className() const override { return "CEmbeddedVclGestureRecognizer"; }
};

enum : int32_t {
    CEmbeddedTypeZoom = 1,
    CEmbeddedTypeSlide = 2,
    CEmbeddedTypePhysics = 4,
    CEmbeddedTypeCenterZoom = 8,
};

// What a centre screen may hear of the container (each only when it answers it).
enum class CEmbeddedCenterOp { WillMoveOpen, FinalOpenToRight, FinalOpenToLeft };

class CEmbeddedCenterViewController : public OptionalMethods<CEmbeddedCenterOp> {
public:
    // A drag starts moving the centre.
    virtual void centerViewControllerWillMoveOpen(CViewBaseViewController& /*center*/) {}
    // The left panel is being opened.
    virtual void centerViewControllerFinalOpenToRight(CViewBaseViewController& /*center*/) {}
    // The right panel is being opened.
    virtual void centerViewControllerFinalOpenToLeft(CViewBaseViewController& /*center*/) {}
};

// The panel operations of a side-panel container, for a caller that holds one by them.
class CEmbeddedViewControllerDelegate {
public:
    virtual ~CEmbeddedViewControllerDelegate() = default;
    virtual void openLeftEmbeddedViewController() {}
    virtual void closeLeftEmbeddedViewController() {}
    virtual void openRightEmbeddedViewController() {}
    virtual void closeRightEmbeddedViewController() {}
    virtual void setEnableEmbedGesture(bool /*enable*/) {}
};

class CEmbeddedViewController : public CViewBaseViewController,
                                public GestureRecognizerVclDelegate,
                                public CEmbeddedViewControllerDelegate {
public:
    static constexpr double kDuration = 0.25;
    static constexpr float kDefaultReboundDistance = 20;
    static constexpr double kElasticity = 0.3;

    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "CEmbeddedViewController"; }

    void viewDidLoad() override;
    void initViewDidLoad() override;

    void setCenterViewController(const Ptr& screen);
    void setLeftViewController(const Ptr& screen, float maxMoveDistance);
    void setRightViewController(const Ptr& screen, float maxMoveDistance);
    void removeLeftViewController();
    void removeRightViewController();
    void setCenterShadow(bool shadow);
    // 1 left only, 2 right only, 3 both, 0 none.
    void _setCenterShadow(int32_t side);
    // Colours the tap mask (made when missing); the stored centerMaskColorAlpha stays.
    void setM_centermaskcoloralpha(float alpha);
    // Stores the alpha; 0 or less drops the overlay over the panels, more makes it.
    void setM_nEmbedshadowalpha(float alpha);

    // Each does nothing when that side has no panel.
    void openLeftEmbeddedViewController() override;
    void closeLeftEmbeddedViewController() override;
    void openRightEmbeddedViewController() override;
    void closeRightEmbeddedViewController() override;

    bool enableEmbedGesture() const;
    void setEnableEmbedGesture(bool enable) override;
    // The drag recognisers of every side-panel container below the root.
    static void enableEmbeddedVclGestureRecognizer(bool enable);

    // The drag's action: the finger's x in the background view and the state.
    void gestureRecognizer(UIGestureRecognizer& recognizer);
    // State 1 began, 2 changed, 3 ended, 4 cancelled.
    void gestureRecognizer(float x, int32_t state);
    void centerMaskTapGestureRecongnizer(UIGestureRecognizer& recognizer);

    Ptr getTopViewController() override { return _centerVcl; }

    // --- Forwarded to the centre ---------------------------------------------------------
    void gestureRecognizerVclWillMoveClose(const Ptr& screen) override;
    void recvNextVCLReturnParam(const Value& param) override;
    void viewControllerWillMoveCenterToLeft() override;
    void viewControllerWillMoveRightToCenter() override;
    void viewControllerWillMoveCenterToRight() override;
    void viewControllerWillMoveLeftToCenter() override;
    void viewControllerDidMoveCenterToLeft() override;
    void viewControllerDidMoveRightToCenter() override;
    void viewControllerDidMoveCenterToRight() override;
    void viewControllerDidMoveLeftToCenter() override;
    void viewControllerWillMoveDestoryAppear() override;
    void viewControllerDidTapReAppear() override;
    void viewControllerDidTapDisappear() override;

    // --- Pan to previous -------------------------------------------------------------------
    void initPanToPrevViewController(const Ptr& container) override;
    // Only while no panel is open.
    bool vclCanPanToPrevVcl(CGPoint point) override;
    void panToPrevVclGestureRecognizerTransformState(
        int32_t state, CPanToPrevVclGestureRecognizer& recognizer) override;

    // --- Settings (each plain setter only stores) ---------------------------------------------
    float embedZoomScale() const { return _embedZoomScale; }
    void setEmbedZoomScale(float v) { _embedZoomScale = v; }
    float centerZoomScale() const { return _centerZoomScale; }
    void setCenterZoomScale(float v) { _centerZoomScale = v; }
    float embedShadowAlpha() const { return _embedShadowAlpha; }
    void setEmbedShadowAlpha(float v) { _embedShadowAlpha = v; }
    int32_t embeddedViewControllerType() const { return _embeddedViewControllerType; }
    void setEmbeddedViewControllerType(int32_t v) { _embeddedViewControllerType = v; }
    float centerMaskColorAlpha() const { return m_centermaskcoloralpha; }
    void setCenterMaskColorAlpha(float v) { m_centermaskcoloralpha = v; }
    float leftEmbedreBoundDistance() const { return _leftEmbedreBoundDistance; }
    void setLeftEmbedreBoundDistance(float v) { _leftEmbedreBoundDistance = v; }
    float rightEmbedreBoundDsistance() const { return _rightEmbedrebBoundDistance; }
    void setRightEmbedreBoundDsistance(float v) { _rightEmbedrebBoundDistance = v; }
    int32_t centerDirectionType() const { return m_centerdirectiontype; }
    const Ptr& leftVcl() const { return _leftVcl; }
    const Ptr& rightVcl() const { return _rightVcl; }
    const Ptr& centerVcl() const { return _centerVcl; }

    // --- Views ------------------------------------------------------------------------------
    const ViewPtr& background() const { return _background; }
    const ViewPtr& scroll() const { return _scroll; }
    const ViewPtr& embed() const { return _embed; }
    const ViewPtr& centerMask() const { return _centerMask; }
    const ViewPtr& embedShadow() const { return _embedShadow; }
    const std::shared_ptr<CEmbeddedVclGestureRecognizer>& pangr() const { return _pangr; }
    // The centre's x (its left edge, whatever its scale).
    float centerLeft() const;

private:
    void changeLeft(float d, float L);
    void changeRight(float d, float L);
    void putAtRest();
    void dragEnded();
    void open(bool left);
    void close(bool left);
    void physics(bool left, bool opening, std::function<void()> paused);
    void ensureCenterMask();
    bool uses(float value) const { return value > 0 && value < 1; }
    bool has(int32_t flag) const { return (_embeddedViewControllerType & flag) != 0; }
    void tellCenter(CEmbeddedCenterOp op);
    void replacePanel(Ptr& slot, const Ptr& screen, float maxMoveDistance, bool left);
    void removePanel(Ptr& slot, bool left);

    ViewPtr _scroll;
    ViewPtr _embed;
    ViewPtr _background;
    ViewPtr _centerMask;
    ViewPtr _embedShadow;
    float _embedZoomScale = 0;
    float _centerZoomScale = 0;
    float _embedShadowAlpha = 0;
    int32_t _embeddedViewControllerType = 0;
    Ptr _leftVcl;
    Ptr _rightVcl;
    Ptr _centerVcl;
    float _nOrileft = 0;
    float _nMove = 0;
    float _nLeftMoveDistance = 0;
    float _nRightMoveDistance = 0;
    int32_t _nMoveDirection = 0;
    float _leftEmbedreBoundDistance = kDefaultReboundDistance;
    float _rightEmbedrebBoundDistance = kDefaultReboundDistance;
    bool _bFirstmoveopen = true;
    std::shared_ptr<CEmbeddedVclGestureRecognizer> _pangr;
    float m_centermaskcoloralpha = 0;
    int32_t m_centerdirectiontype = 0;
};
