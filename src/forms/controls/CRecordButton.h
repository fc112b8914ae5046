#pragma once
// The round button of the voice record control: a function icon over a frame ring that can
// give way to a spinning "processing" ring, moved between positions with a short animation.
//
// The spin is a chain of quarter turns of 0.5 s: the first eases in, the next run linearly
// while processing is wanted, and after stopSpin one last quarter turn eases out (unless the
// running one already did). A turn that is interrupted ends the spin at once.

#include <functional>
#include <memory>

#include "UIButton.h"
#include "UIImageView.h"

class CRecordButton : public UIButton {
public:
    static constexpr double kMoveDuration = 0.25;
    static constexpr double kTurnDuration = 0.5;

    explicit CRecordButton(CGRect frame = CGRect{});
    std::string className() const override { return "CRecordButton"; }

    const std::shared_ptr<UIImageView>& processingImage();
    const std::shared_ptr<UIImageView>& unprocessingImage();
    const std::shared_ptr<UIImageView>& functionImageView();
    const std::shared_ptr<UIImageView>& processingImageView() const { return m_processing; }
    const std::shared_ptr<UIImageView>& unprocessingImageView() const { return m_unprocessing; }

    // Shows the icon, at once or cross-fading from the old one over 0.25 s; the block hears
    // whether it finished.
    void setFunctionImage(std::shared_ptr<UIImage> image, bool animated,
                          std::function<void(bool)> complete);

    void spinWithOptions(unsigned options);
    void startSpin();
    void stopSpin();
    // Whether the processing ring is to keep spinning.
    bool bIsProcessing() const { return m_isProcessing; }
    // Quarter turns started so far and the options of the last (for observers).
    int quarterTurns() const { return m_turns; }
    unsigned lastTurnOptions() const { return m_lastTurnOptions; }
    bool isSpinning() const { return m_spinning; }

    // Moves to the frame and shows or hides the button over 0.25 s; a shown button also
    // brings in the processing ring (and spins) or the frame ring (and stops spinning 0.25 s
    // later). A hidden button's rings and spin flag stay as they were.
    void changeFrame(CGRect frame, bool show, bool processing, std::function<void(bool)> complete);

private:
    std::shared_ptr<UIImageView> m_processing;
    std::shared_ptr<UIImageView> m_unprocessing;
    std::shared_ptr<UIImageView> m_function;
    bool m_isProcessing = false;
    bool m_spinning = false;
    int m_turns = 0;
    unsigned m_lastTurnOptions = 0;
};
