#pragma once
// The base of everything that takes part in event handling: views, view controllers, the
// application. Events themselves (touches, first responder) come with the event layer;
// here is the responder chain they travel along.

#include <string>

#include "Value.h"

class UIResponder : public Object {
public:
    std::string className() const override { return "UIResponder"; }
    // The next object up the chain: a view's controller when it is a controller's view,
    // else its superview; a controller's view's superview; the window's application.
    virtual UIResponder* nextResponder() const { return nullptr; }
};
