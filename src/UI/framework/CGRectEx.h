#pragma once
// A rectangle as an object, with its edges, size and centre as properties. The getters
// read the standardised rectangle (a negative width or height counts from the other edge).

#include <memory>
#include <string>

#include "Geometry.h"
#include "Value.h"

class CGRectEx : public Object {
public:
    static std::shared_ptr<CGRectEx> InitWithRect(CGRect rect);
    static std::shared_ptr<CGRectEx> InitWithRect(CGFloat x, CGFloat y, CGFloat width,
                                                  CGFloat height);

    std::string className() const override { return "CGRectEx"; }

    CGRect m_rect() const { return m_rectValue; }
    void setM_rect(CGRect rect) { m_rectValue = rect; }
    // Minimum x and y; the setters write the origin, size kept.
    CGFloat m_nL() const;
    void setM_nL(CGFloat left);
    CGFloat m_nT() const;
    void setM_nT(CGFloat top);
    // Maximum x and y; the setters set the width (height) to the value minus the minimum.
    CGFloat m_nR() const;
    void setM_nR(CGFloat right);
    CGFloat m_nB() const;
    void setM_nB(CGFloat bottom);
    CGFloat m_nWidth() const;
    void setM_nWidth(CGFloat width);
    CGFloat m_nHeight() const;
    void setM_nHeight(CGFloat height);
    // (m_nL + m_nWidth / 2, m_nT + m_nHeight / 2).
    CGPoint m_centerpoint() const;

private:
    CGRect m_rectValue{};
};
