/*
 * Wraps a CGRect in a shared object whose edge and size accessors read through the CoreGraphics
 * getters and write straight into the stored origin or size.
 */
#include "CGRectEx.h"

std::shared_ptr<CGRectEx> CGRectEx::InitWithRect(CGRect rect) {
    auto out = std::make_shared<CGRectEx>();
    out->m_rectValue = rect;
    return out;
}
std::shared_ptr<CGRectEx> CGRectEx::InitWithRect(CGFloat x, CGFloat y, CGFloat width,
                                                 CGFloat height) {
    return InitWithRect(CGRectMake(x, y, width, height));
}

CGFloat CGRectEx::m_nL() const {
    return CGRectGetMinX(m_rectValue);
}
void CGRectEx::setM_nL(CGFloat left) {
    m_rectValue.origin.x = left;
}
CGFloat CGRectEx::m_nT() const {
    return CGRectGetMinY(m_rectValue);
}
void CGRectEx::setM_nT(CGFloat top) {
    m_rectValue.origin.y = top;
}
CGFloat CGRectEx::m_nR() const {
    return CGRectGetMaxX(m_rectValue);
}
void CGRectEx::setM_nR(CGFloat right) {
    // Moves only the right edge: with x 10 and width 30, setM_nR(50) gives width 40, while a value
    // left of the minimum x leaves a negative width.
    m_rectValue.size.width = right - m_nL();
}
CGFloat CGRectEx::m_nB() const {
    return CGRectGetMaxY(m_rectValue);
}
void CGRectEx::setM_nB(CGFloat bottom) {
    m_rectValue.size.height = bottom - m_nT();
}
CGFloat CGRectEx::m_nWidth() const {
    return CGRectGetWidth(m_rectValue);
}
void CGRectEx::setM_nWidth(CGFloat width) {
    m_rectValue.size.width = width;
}
CGFloat CGRectEx::m_nHeight() const {
    return CGRectGetHeight(m_rectValue);
}
void CGRectEx::setM_nHeight(CGFloat height) {
    m_rectValue.size.height = height;
}
// Both parts come from the standardised rectangle, so the centre is right even when the stored
// width or height is negative.
CGPoint CGRectEx::m_centerpoint() const {
    return CGPointMake(m_nL() + m_nWidth() / 2, m_nT() + m_nHeight() / 2);
}
