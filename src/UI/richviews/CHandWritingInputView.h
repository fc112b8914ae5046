#pragma once
// The writing pad of the handwriting board: the finger's strokes are drawn in a blue pen,
// and about 0.9 s after the last stroke ended (a 0.1 s repeating timer, fired at once,
// confirms on its tenth tick) the strokes are handed to the delegate as one word: an image
// cropped to the strokes' bounds grown by the pen's width on every side. A stroke begun
// before then joins the same word.

#include <memory>
#include <string>

#include "CDrawingToolPen.h"
#include "OptionalMethods.h"
#include "RunLoop.h"
#include "UIImage.h"
#include "UIView.h"

class CHandWritingInputView;

enum class CHandWritingInputViewDelegateOp { ShouldStartInput, DidStartInput };

class CHandWritingInputViewDelegate : public OptionalMethods<CHandWritingInputViewDelegateOp> {
public:
    // A word is finished: its image and where it lies in the pad.
    virtual void handWritingInputView(CHandWritingInputView& pad, std::shared_ptr<UIImage> word,
                                      CGRect frame) = 0;
    // Optional: NO makes the whole touch sequence draw nothing (YES when not answered).
    virtual bool handWritingInputViewShouldStartInput(CHandWritingInputView& /*pad*/) {
        return true;
    }
    // Optional: the first stroke of a word begins.
    virtual void handWritingInputViewDidStartInput(CHandWritingInputView& /*pad*/) {}
};

class CHandWritingInputView : public UIView {
public:
    static constexpr double kTickInterval = 0.1;
    static constexpr unsigned kConfirmTicks = 10;
    static constexpr float kPenWidth = 4;
    static constexpr uint32_t kPenColor = 0x3498DB;

    explicit CHandWritingInputView(CGRect frame = CGRect{});
    // No tick reaches a pad that has gone.
    ~CHandWritingInputView() override;

    std::string className() const override { return "CHandWritingInputView"; }

    const std::shared_ptr<Timer>& timer() const { return m_timer; }
    unsigned timeCountValue() const { return m_timeCount; }
    bool shouldStartInput() const { return m_shouldStartInput; }
    std::weak_ptr<CHandWritingInputViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CHandWritingInputViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<CDrawingTool>& drawingTool() const { return m_drawingTool; }
    void setDrawingTool(std::shared_ptr<CDrawingTool> tool) { m_drawingTool = std::move(tool); }
    // Whether a word waits for its confirmation.
    bool isConfirmationPending() const { return m_timer != nullptr; }

    // Hands the strokes to the delegate as one word and empties the pen (nothing without
    // strokes).
    void confirmInput();
    // Stops a pending confirmation; the strokes stay.
    void cancelInput();
    // One tick of the confirmation timer; the tenth confirms.
    void timeCount();

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    void endStroke(const UITouchSet& touches);
    std::shared_ptr<UITouch> trackedTouch(const UITouchSet& touches) const;

    std::shared_ptr<Timer> m_timer;
    unsigned m_timeCount = 0;
    bool m_shouldStartInput = false;
    std::weak_ptr<CHandWritingInputViewDelegate> m_delegate;
    std::shared_ptr<CDrawingTool> m_drawingTool;
    std::weak_ptr<UITouch> m_touch;
};
