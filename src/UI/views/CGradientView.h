#pragma once
// A view filled with a fixed grey-to-transparent gradient; it lets touches through.
// Directions: 0 left to right, 1 top to bottom, 2 bottom to top; others draw nothing.

#include <memory>

#include "CGGradient.h"
#include "UIView.h"

class CGradientView : public UIView {
public:
    explicit CGradientView(CGRect frame = CGRect{});
    std::string className() const override { return "CGradientView"; }

    int gradientDir() const { return m_gradientDir; }
    void setGradientDir(int dir);
    // Grey 192/255 at alpha 0.7 to white at alpha 0, made on first use.
    const std::shared_ptr<CGGradient>& gradient() const;

    void drawRect(CGRect rect) override;

private:
    mutable std::shared_ptr<CGGradient> m_gradient;
    int m_gradientDir = 0;
};
