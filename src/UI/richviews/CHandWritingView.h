#pragma once
// A full-screen board for signing a photo by finger. The user writes on a pad below the
// button row; each pause turns the strokes into a word that is scaled to a standard box and
// flies to the next place of a line layout over the photo (displayFrame, the photo's
// rectangle on the board). In single-character mode (0) every pause places one character
// and lines fill left to right; in continuous mode (1) the writing before the first pause
// is one word and nothing more is taken until it is deleted or the mode changes.
//
// Saving renders the words into one transparent image of contentSize (the photo's pixel
// size) at scale 1 and hands it to the owner, which draws it over the photo and removes the
// board after hiding its buttons. A word still waiting for its confirmation is placed first,
// so the user's last word is kept. Once the next line would leave the photo, the pad takes
// no more input: no word is placed where the saved image cannot hold it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCircleButton.h"
#include "CExtendItemSelector.h"
#include "CHandWritingInputView.h"
#include "UIImageView.h"

class CHandWritingView;

class CHandWritingViewDeleagte {
public:
    virtual ~CHandWritingViewDeleagte() = default;
    // The user cancelled.
    virtual void handWritingViewCancelEdit(CHandWritingView& board) = 0;
    // The user saved: the words in a transparent image of contentSize (none when that size
    // is empty).
    virtual void handWritingView(CHandWritingView& board, std::shared_ptr<UIImage> content) = 0;
};

class CHandWritingView : public UIView, public CHandWritingInputViewDelegate {
public:
    static constexpr const char* kGuideKey = "HandWritingView";
    static constexpr const char* kDeleteGuideKey = "HandWritingViewDel";
    static constexpr int kModeSingle = 0;
    static constexpr int kModeContinuous = 1;
    static constexpr double kButtonsDuration = 0.25;
    static constexpr double kWordMoveDuration = 0.3;
    static constexpr double kDeleteDuration = 0.25;
    static constexpr CGFloat kButtonSize = 32;
    static constexpr CGFloat kButtonTop = 15;
    static constexpr CGFloat kPadTop = 52;
    static constexpr CGFloat kLineMargin = 10;
    static constexpr CGFloat kWordGap = 5;

    explicit CHandWritingView(CGRect frame = CGRect{});
    // Builds the pad and the controls and slides them in; needs shared ownership.
    static std::shared_ptr<CHandWritingView> initWithFrame(CGRect frame);

    std::string className() const override { return "CHandWritingView"; }

    std::weak_ptr<CHandWritingViewDeleagte> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CHandWritingViewDeleagte> delegate) {
        m_delegate = std::move(delegate);
    }
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    const std::shared_ptr<CHandWritingInputView>& inputView() const { return m_inputView; }
    const std::vector<std::shared_ptr<UIImageView>>& arWordsView() const { return m_arWordsView; }
    const std::shared_ptr<CCircleButton>& delBtn() const { return m_delBtn; }
    const std::shared_ptr<CCircleButton>& saveBtn() const { return m_saveBtn; }
    const std::shared_ptr<CCircleButton>& cancelBtn() const { return m_cancelBtn; }
    const std::shared_ptr<CExtendItemSelector>& modeSelector() const { return m_modeSelector; }
    CGFloat wordZoomRate() const { return m_wordZoomRate; }
    CGSize contentSize() const { return m_contentSize; }
    void setContentSize(CGSize size);
    CGPoint writeLoc() const { return m_writeLoc; }
    void setWriteLoc(CGPoint point) { m_writeLoc = point; }
    CGPoint writeLocOffset() const { return m_writeLocOffset; }
    CGRect displayFrame() const { return m_displayFrame; }
    // The first line starts 10 points in from the frame's left and top, or 10 points below
    // the cancel button when the frame's top is above its bottom.
    void setDisplayFrame(CGRect frame);

    // The box a word is fitted into.
    CGSize standardSize() const;

    void showButtonsAnimated(bool animated, std::function<void(bool)> complete);
    void hideButtonsAnimated(bool animated, std::function<void(bool)> complete);

    void delLastWord();
    void delAllWord();
    void cancelEdit();
    void saveEdit();
    void inputModeChange();

    // All words in one image of their union's size; none without words.
    std::shared_ptr<UIImage> handWritingImage() const;

    // The pad's questions.
    void handWritingInputView(CHandWritingInputView& pad, std::shared_ptr<UIImage> word,
                              CGRect frame) override;
    bool handWritingInputViewShouldStartInput(CHandWritingInputView& pad) override;

private:
    void build();
    void placeWord(const std::shared_ptr<UIImage>& word, CGRect frame, bool animated);
    void recomputeZoomRate();
    void showGuideOnce();
    void showDeleteGuideOnce();
    // The top of the next word's line box lies within the display frame.
    bool lineFits(CGFloat lineTop) const;

    std::weak_ptr<CHandWritingViewDeleagte> m_delegate;
    int m_mode = kModeSingle;
    std::shared_ptr<CHandWritingInputView> m_inputView;
    std::vector<std::shared_ptr<UIImageView>> m_arWordsView;
    std::shared_ptr<CCircleButton> m_delBtn;
    std::shared_ptr<CCircleButton> m_saveBtn;
    std::shared_ptr<CCircleButton> m_cancelBtn;
    std::shared_ptr<CExtendItemSelector> m_modeSelector;
    CGFloat m_wordZoomRate = 1;
    CGSize m_contentSize{};
    CGPoint m_writeLoc{};
    CGPoint m_writeLocOffset{};
    CGRect m_displayFrame{};
    bool m_placingAtOnce = false;
};
