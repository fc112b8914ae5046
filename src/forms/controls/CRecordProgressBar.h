#pragma once
// The thin progress track of the voice record control: a fill, a title at the right end and a
// draggable time bubble above the fill's end. While the user drags, updates from outside are
// only remembered (the finger wins); a cancelled drag returns to the last of them, an ended
// drag reports its rate (0 left of the bar, 1 right of it) to the delegate.

#include <memory>
#include <string>

#include "CRecordProgressBarDelegate.h"
#include "UILabel.h"
#include "UIView.h"

class CRecordProgressBar : public UIView {
public:
    static constexpr uint32_t kTextColor = 0x98ADBF;
    static constexpr CGFloat kTrackTop = 18;
    static constexpr CGFloat kTrackHeight = 6;
    static constexpr CGFloat kBubbleSide = 14;

    explicit CRecordProgressBar(CGRect frame = CGRect{});
    std::string className() const override { return "CRecordProgressBar"; }

    // Colours the track, not the bar itself.
    void setBackgroundColor(std::shared_ptr<UIColor> color) override;
    void setForegroundColor(std::shared_ptr<UIColor> color);
    void setRightTitle(const std::string& title);
    void setRateTitle(const std::string& title);
    bool showRateTitle() const { return m_showRateTitle; }
    void setShowRateTitle(bool show);

    float rate() const { return m_rate; }
    void setRate(float rate) { setRateOutside(rate, true); }
    void setRateOutside(float rate, bool outside);
    void resetRateWithTitle(float rate, const std::string& title);
    float rateWithLocX(CGFloat x) const;
    bool isDraggingProgress() const { return m_dragging; }
    float curOutsideRate() const { return m_curOutsideRate; }

    const std::weak_ptr<CRecordProgressBarDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CRecordProgressBarDelegate> d) { m_delegate = std::move(d); }

    const std::shared_ptr<UIView>& backgroundView() const { return m_track; }
    const std::shared_ptr<UIView>& foregroundView() const { return m_fill; }
    const std::shared_ptr<UILabel>& rightTitleLable() const { return m_rightTitle; }
    const std::shared_ptr<UIView>& rateTitleBgView() const { return m_bubble; }
    const std::shared_ptr<UILabel>& rateTitleLable() const { return m_bubbleLabel; }
    const std::shared_ptr<UIView>& timeDragView() const { return m_timeDrag; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    CGFloat touchX(const UITouchSet& touches) const;

    bool m_dragging = false;
    float m_curOutsideRate = 0;
    bool m_showRateTitle = false;
    std::weak_ptr<CRecordProgressBarDelegate> m_delegate;
    float m_rate = 0;
    std::shared_ptr<UIView> m_track;
    std::shared_ptr<UIView> m_fill;
    std::shared_ptr<UILabel> m_rightTitle;
    std::shared_ptr<UIView> m_bubble;
    std::shared_ptr<UILabel> m_bubbleLabel;
    std::shared_ptr<UIView> m_timeDrag;
};
