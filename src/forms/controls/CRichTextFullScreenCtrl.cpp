/*
 * Computes the area a full-screen control keeps usable when a keyboard rises; sizeWithAtt passes
 * the given size through.
 */
#include "CRichTextFullScreenCtrl.h"

#include "Keyboard.h"
#include "UIApplication.h"
#include "UINotifications.h"
#include "UIViewController.h"
#include "UIWindow.h"

CGSize CRichTextFullScreenCtrl::sizeWithAtt(const std::shared_ptr<CRichTextCtrlAtt>& /*att*/,
                                            CGSize size) {
    return size;
}

CGRect CRichTextFullScreenCtrl::contentFrameWithKeyboardNoti(const Notification& noti) const {
    CGRect frame = bounds();
    const Value* end = noti.userInfo.find(UIKeyboardFrameEndUserInfoKey);
    if (!end) return frame;
    const CGRect keyboard = keyboardFrameFromValue(*end);
    const UIView* root = nullptr;
    if (UIWindow* window = UIApplication::sharedApplication()->keyWindow()) {
        root = window;
        if (const auto& controller = window->rootViewController()) root = controller->view().get();
    }
    const CGRect inRoot = convertRectToView(bounds(), root);
    // Example: control bottom at 600 in root coordinates, keyboard top at 400: 200 is cut from the
    // height; a keyboard lower than the control cuts nothing.
    const CGFloat covered = CGRectGetMaxY(inRoot) - keyboard.origin.y;
    if (covered > 0) frame.size.height -= covered;
    return frame;
}
