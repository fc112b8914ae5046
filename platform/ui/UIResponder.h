#pragma once
// The base of everything that takes part in event handling: views, view controllers, the
// application. Touches travel along the responder chain: a responder that does not handle
// a touch method passes it to its next responder (the base methods do just that).
//
// One responder at a time is the first responder: the one that receives typed text. A
// responder becomes it only when it says it can; the one before must agree to resign.
//
// Every responder also carries a bag of associated values: owning values attached under
// a key whose address identifies it (a static variable of the code that attaches it).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Value.h"

class UITouch;
class UIEvent;

// The touches of one phase of an event, in the order they began.
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

class UIResponder : public Object {
public:
    UIResponder() = default;
    ~UIResponder() override;
    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;

    std::string className() const override { return "UIResponder"; }
    // The next object up the chain: a view's controller when it is a controller's view,
    // else its superview; a controller's view's superview; the window's application.
    virtual UIResponder* nextResponder() const { return nullptr; }

    // --- Touches ---------------------------------------------------------------------
    // The bases pass the touches on to the next responder.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

    // --- First responder -------------------------------------------------------------
    // No by default.
    virtual bool canBecomeFirstResponder() const { return false; }
    // Yes by default.
    virtual bool canResignFirstResponder() const { return true; }
    // Becomes the first responder when it can and the present one resigns; answers
    // whether it is the first responder afterwards.
    virtual bool becomeFirstResponder();
    // Gives up being the first responder when it may; answers whether it did (yes when it
    // was not the first responder).
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The first responder of the process; none when no responder is.
    static UIResponder* currentFirstResponder();
    // Called after every change of the first responder (the keyboard listens here); one
    // handler, none to remove it.
    using FirstResponderHandler = std::function<void(UIResponder* previous, UIResponder* now)>;
    static void setFirstResponderChangeHandler(FirstResponderHandler handler);

    // --- Associated values -----------------------------------------------------------
    // Attaches a value under the key (a nil value removes it); the responder owns it.
    void setAssociatedValue(const void* key, Value value);
    // The value under the key, or none.
    const Value* associatedValue(const void* key) const;

private:
    std::unique_ptr<std::map<const void*, Value>> m_associated;
};
