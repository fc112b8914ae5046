/*
 * Sets the drag's widest move and move type from the screen and the skin, and steps the transform
 * state reported to the delegate for drags that move no screens. advanceTransformState reports 1
 * on the first call and 2 on each later one, and endTransformState reports 3 and resets to 0.
 */
#include "CPanToPrevVclGestureRecognizer.h"

#include "CUIStyleSkinManager.h"
#include "UIScreen.h"

CPanToPrevVclGestureRecognizer::CPanToPrevVclGestureRecognizer(const void* target, Action action)
    : UIPanGestureRecognizer(target, std::move(action)) {
    m_nMaxmove = static_cast<float>(UIScreen::mainScreen()->applicationFrame().size.width);
    if (auto skin = CUIStyleSkinManager::getPanToPrevViewControllerStyleSkin()) {
        m_moveType = static_cast<uint32_t>(skin->moveType());
    }
}

void CPanToPrevVclGestureRecognizer::advanceTransformState() {
    if (m_transformstate == 0) {
        m_transformstate = 1;
    } else if (m_transformstate == 1) {
        m_transformstate = 2;
    }
    if (auto delegate = m_delegate.lock()) {
        delegate->panToPrevVclGestureRecognizerTransformState(m_transformstate, *this);
    }
}

void CPanToPrevVclGestureRecognizer::endTransformState() {
    // Only a drag that reached state 2 is told it ended, so the delegate never sees 3 without a 2
    // before it.
    if (m_transformstate != 2) return;
    m_transformstate = 3;
    if (auto delegate = m_delegate.lock()) {
        delegate->panToPrevVclGestureRecognizerTransformState(3, *this);
    }
    m_transformstate = 0;
}
