#pragma once
// The position map screen belongs to the application's map screens, above the form engine. The
// position and photo controls open it by its registered class name ("CRichTextMapViewController",
// made with the main screen's bounds and a parameter whose qdParam holds "1" latitude, "2"
// longitude, "3" whether the address may be changed and "4" the address to show) and talk to it
// through these two interfaces only.

#include <memory>
#include <string>

#include "CLLocationManager.h"

class UIViewController;

// What the position map screen tells the control that opened it.
class CRichTextMapViewControllerDelegate {
public:
    virtual ~CRichTextMapViewControllerDelegate() = default;
    // The user saved a point: the coordinate and the address the screen holds. Closing the screen
    // without saving calls nothing.
    virtual void richTextMapViewController(UIViewController& /*screen*/,
                                           CLLocationCoordinate2D /*coord*/,
                                           const std::string& /*addr*/) {}
};

// What the control needs of the screen: a place to leave itself as the delegate (not retained).
class CRichTextMapScreen {
public:
    virtual ~CRichTextMapScreen() = default;
    virtual void setM_delegate(std::weak_ptr<CRichTextMapViewControllerDelegate> delegate) = 0;
    virtual std::weak_ptr<CRichTextMapViewControllerDelegate> m_delegate() const = 0;
};
