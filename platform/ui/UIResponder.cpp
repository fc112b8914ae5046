/*
 * Tracks the single first responder in a process-wide pointer and reports each change to an
 * optional handler as (previous, now). Touch events a subclass does not handle pass up the
 * nextResponder chain, and associated values live in a map created on first use.
 */
#include "UIResponder.h"

#include "PropertyObserver.h"
#include "UIEvent.h"

namespace {
// Not owned; the destructor clears it, so it does not outlive the responder it names.
UIResponder* g_firstResponder = nullptr;
UIResponder::FirstResponderHandler& changeHandler() {
    static UIResponder::FirstResponderHandler handler;
    return handler;
}
void firstResponderChanged(UIResponder* previous, UIResponder* now) {
    // Set before the handler runs, so the handler already sees the new first responder.
    g_firstResponder = now;
    if (auto& handler = changeHandler()) handler(previous, now);
}
}  // namespace

UIResponder::~UIResponder() {
    // A responder that goes away stops being the first responder without being asked.
    if (g_firstResponder == this) firstResponderChanged(this, nullptr);
    if (PropertyObserver::isObserved(*this)) PropertyObserver::objectGone(*this);
}

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (auto* next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (auto* next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (auto* next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (auto* next = nextResponder()) next->touchesCancelled(touches, event);
}

bool UIResponder::becomeFirstResponder() {
    if (g_firstResponder == this) return true;
    if (!canBecomeFirstResponder()) return false;
    UIResponder* previous = g_firstResponder;
    // The current first responder may refuse to resign, and then this one does not take over.
    if (previous && !previous->resignFirstResponder()) return false;
    // Resigning told of the change to none; this one takes over from whatever is first now.
    firstResponderChanged(g_firstResponder, this);
    return true;
}

bool UIResponder::resignFirstResponder() {
    // Resigning when not first succeeds with no change and no notice.
    if (g_firstResponder != this) return true;
    if (!canResignFirstResponder()) return false;
    firstResponderChanged(this, nullptr);
    return true;
}

bool UIResponder::isFirstResponder() const {
    return g_firstResponder == this;
}

UIResponder* UIResponder::currentFirstResponder() {
    return g_firstResponder;
}

void UIResponder::setFirstResponderChangeHandler(FirstResponderHandler handler) {
    changeHandler() = std::move(handler);
}

void UIResponder::setAssociatedValue(const void* key, Value value) {
    // Nil removes the key instead of storing a nil, and never creates the map.
    if (value.isNil()) {
        if (m_associated) m_associated->erase(key);
        return;
    }
    if (!m_associated) m_associated = std::make_unique<std::map<const void*, Value>>();
    (*m_associated)[key] = std::move(value);
}

const Value* UIResponder::associatedValue(const void* key) const {
    if (!m_associated) return nullptr;
    auto it = m_associated->find(key);
    return it == m_associated->end() ? nullptr : &it->second;
}
