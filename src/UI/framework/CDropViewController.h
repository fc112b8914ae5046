#pragma once
// A drop-down container: lays a grey backdrop over the whole application and grows its
// content view from a start frame to the middle of the screen (0.25 s), and shrinks it
// back when hidden. Its owner keeps it; the backdrop and the content's frame are made anew
// on every show.

#include <functional>
#include <memory>
#include <string>

#include "CViewBaseViewController.h"

class CDropViewController : public CViewBaseViewController {
public:
    using Completion = std::function<void()>;
    static constexpr double kDuration = 0.25;

    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "CDropViewController"; }

    // Must be set before showing.
    const std::shared_ptr<UIView>& contentView() const { return _contentView; }
    void setContentView(std::shared_ptr<UIView> view) { _contentView = std::move(view); }

    // Covers the root screen's view and grows the content from the start frame; the block
    // runs when the animation ends. Nothing without a content view or a root screen.
    void showContentViewWithStartFrame(CGRect startFrame, const Completion& complete);
    // Shrinks the content back to the start frame, fades the backdrop out, leaves the
    // host, then runs the block.
    void hideContentViewComplete(const Completion& complete);

    const std::shared_ptr<UIView>& bgView() const { return _bgView; }
    const std::shared_ptr<UIView>& contentFrameView() const { return _contentFrameView; }

private:
    std::shared_ptr<UIView> _bgView;
    CGRect _startFrame{};
    std::shared_ptr<UIView> _contentFrameView;
    std::shared_ptr<UIView> _contentView;
};
