#pragma once
// A circular progress indicator: a thin track ring, an arc for the completed fraction that
// starts at the top and grows clockwise, and a symbol in the middle for the state of the
// transfer it belongs to.

#include <cstdint>
#include <memory>

#include "UILabel.h"

enum : int32_t {
    CProgressRingStateDownload = 0,  // arrow down onto a base line
    CProgressRingStateUpload = 1,    // arrow up above a base line
    CProgressRingStateWaiting = 2,   // clock hands
    CProgressRingStatePaused = 3,    // pause bars
    CProgressRingStateStopped = 4,   // stop square
    CProgressRingStateError = 5,     // "!" in the label, everything in the error colour
    CProgressRingStateDone = 6,      // tick in the ok colour
};

class CProgressRingView : public UIView {
public:
    explicit CProgressRingView(CGRect frame = CGRect{});
    std::string className() const override { return "CProgressRingView"; }

    // The track colour (the view paints no background of its own).
    const std::shared_ptr<UIColor>& trackColor() const { return m_trackColor; }
    // The background colour stands for the track colour. The getter hides UIView's, which is
    // not virtual: callers must hold a CProgressRingView pointer to read the track colour.
    const std::shared_ptr<UIColor>& backgroundColor() const { return m_trackColor; }
    void setBackgroundColor(std::shared_ptr<UIColor> color) override;
    // The arc and symbol colour.
    const std::shared_ptr<UIColor>& foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(std::shared_ptr<UIColor> color);
    float processRate() const { return m_processRate; }
    // Drawn clamped to 0…1.
    void setProcessRate(float rate);
    int32_t state() const { return m_state; }
    // States 0-6 set the colours and the label; any other value only redraws.
    void setState(int32_t state);

    const std::shared_ptr<UILabel>& infoLable() const { return m_infoLable; }
    float ringSize() const { return m_ringSize; }
    int32_t fontSize() const { return m_fontSize; }
    int32_t symbolFontSize() const { return m_symbolFontSize; }
    const std::shared_ptr<UIColor>& normalBgColor() const { return m_normalBgColor; }
    const std::shared_ptr<UIColor>& normalFgColor() const { return m_normalFgColor; }
    const std::shared_ptr<UIColor>& errorColor() const { return m_errorColor; }
    const std::shared_ptr<UIColor>& okColor() const { return m_okColor; }

    void drawRect(CGRect rect) override;

private:
    std::shared_ptr<UIColor> m_trackColor;
    std::shared_ptr<UIColor> m_foregroundColor;
    std::shared_ptr<UILabel> m_infoLable;
    float m_processRate = 0.3f;
    int32_t m_state = 0;
    float m_ringSize = 1.5f;
    int32_t m_fontSize = 0;
    int32_t m_symbolFontSize = 0;
    std::shared_ptr<UIColor> m_normalBgColor;
    std::shared_ptr<UIColor> m_normalFgColor;
    std::shared_ptr<UIColor> m_errorColor;
    std::shared_ptr<UIColor> m_okColor;
};
