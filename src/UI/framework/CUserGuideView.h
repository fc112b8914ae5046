#pragma once
// Coach marks: a one-time explanation laid over the window the first time the user opens a
// screen. The window is dimmed, chosen areas stay clear inside elliptical holes with a
// white ring and a hand-drawn-looking arrow from a short note, and free texts or pictures
// fade in at given places. Taps are taken from 1.5 s after the overlay was built; a tap
// dismisses it unless the delegate handles it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAShapeLayer.h"
#include "OptionalMethods.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"

enum : int32_t {
    CUserGuideUnitText = 0,
    CUserGuideUnitPicture = 1,
    CUserGuideUnitCircle = 2,
};

// One item of an overlay; its area is in the overlay's coordinates.
class CUserGuideUnit : public Object {
public:
    // The text font is the bold system font of 16.
    static std::shared_ptr<CUserGuideUnit> unitWithType(int32_t type, CGRect area, std::string text,
                                                        std::shared_ptr<UIImage> image);
    std::string className() const override { return "CUserGuideUnit"; }

    int32_t type() const { return _type; }
    void setType(int32_t type) { _type = type; }
    const std::string& text() const { return _text; }
    void setText(std::string text) { _text = std::move(text); }
    const std::shared_ptr<UIFont>& textFont() const { return _textFont; }
    void setTextFont(std::shared_ptr<UIFont> font) { _textFont = std::move(font); }
    const std::shared_ptr<UIImage>& image() const { return _image; }
    void setImage(std::shared_ptr<UIImage> image) { _image = std::move(image); }
    CGRect area() const { return _area; }
    void setArea(CGRect area) { _area = area; }

private:
    int32_t _type = 0;
    std::string _text;
    std::shared_ptr<UIFont> _textFont;
    std::shared_ptr<UIImage> _image;
    CGRect _area{};
};

// The dimmed layer: black at alpha 0.5 (faded in over 1 s once added) with an elliptical
// hole in each transparent area.
class CUserGuideBackgroundView : public UIView {
public:
    static constexpr double kAlpha = 0.5;
    static constexpr double kFadeIn = 1.0;
    explicit CUserGuideBackgroundView(CGRect frame);
    std::string className() const override { return "CUserGuideBackgroundView"; }

    void addTransparencyAreaWithFrame(CGRect frame);
    const std::vector<CGRect>& transparencyAreas() const { return _transparencyAreas; }

    void didMoveToSuperview() override;
    void drawRect(CGRect rect) override;

private:
    std::vector<CGRect> _transparencyAreas;
};

// The ring around one area with an arrow from a note. Its frame is the area; it draws
// into its parent (a shape layer and the note's label), once it is added to one.
class CUserGuideCircleNoteView : public UIView {
public:
    static constexpr CGFloat kMidArrowOffset = 40;
    static constexpr CGFloat kArrowLength = 40;
    explicit CUserGuideCircleNoteView(CGRect frame);
    std::string className() const override { return "CUserGuideCircleNoteView"; }

    CGRect targetFrame() const { return _targetFrame; }
    void setTargetFrame(CGRect frame) { _targetFrame = frame; }
    const std::string& information() const { return _information; }
    void setInformation(std::string text) { _information = std::move(text); }

    // The arrow's end at the target and its tail, with the curve's and the head's points,
    // in the parent's coordinates.
    void calculateArrowPosition();
    // The ring, arrow and note in the parent.
    void drawInfo();

    CGPoint arrowBodyStartPoint;
    CGPoint arrowBodyEndPoint;
    CGPoint arrowBodyControlPoint1;
    CGPoint arrowBodyControlPoint2;
    CGPoint arrowHeadStartPoint;
    CGPoint arrowHeadEndPoint;
    bool isMidArrow = false;
    const std::shared_ptr<UILabel>& infoLable() const { return m_infoLable; }
    const std::shared_ptr<CAShapeLayer>& shapeLayer() const { return m_shape; }

    void didMoveToSuperview() override;

private:
    std::shared_ptr<UILabel> m_infoLable;
    std::shared_ptr<CAShapeLayer> m_shape;
    std::string _information;
    CGRect _targetFrame{};
};

class CUserGuideView;

enum class CUserGuideViewDelegateOp { HasClicked };

class CUserGuideViewDelegate : public OptionalMethods<CUserGuideViewDelegateOp> {
public:
    virtual void userGuideViewHasClicked(CUserGuideView& /*view*/) {}
};

class CUserGuideView : public UIView {
public:
    static constexpr double kTapDelay = 1.5;
    static constexpr double kFade = 0.25;
    static constexpr double kItemFadeIn = 1.0;

    // An overlay the size of the main screen. Items of unknown types add nothing; a unit
    // without a text or an image shows an empty one.
    static std::shared_ptr<CUserGuideView> userGuideViewWithUnits(
        const std::vector<std::shared_ptr<CUserGuideUnit>>& units,
        std::weak_ptr<CUserGuideViewDelegate> delegate);
    CUserGuideView(CGRect frame, const std::vector<std::shared_ptr<CUserGuideUnit>>& units);
    std::string className() const override { return "CUserGuideView"; }

    // Fades in over the key window.
    void show();
    // Fades out, then leaves its parent.
    void dismiss();
    void tapGestureTrigger();

    CUserGuideBackgroundView* bgView() const { return _bgView; }
    std::weak_ptr<CUserGuideViewDelegate> delegate() const { return _delegate; }
    void setDelegate(std::weak_ptr<CUserGuideViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }

private:
    // Adds the tap recogniser after the delay.
    void acceptTapsLater();

    CUserGuideBackgroundView* _bgView = nullptr;
    std::weak_ptr<CUserGuideViewDelegate> _delegate;
};
