#pragma once
// The camera picker (and the system's single-image library picker): presented modally;
// the user takes a picture, which the delegate receives full size under
// UIImagePickerControllerOriginalImage, or cancels.
//
// A stand-in: which sources exist is settable, and the user's choice is made with
// pickImage / cancel (a host takes the picture from a folder or a script). Its screen: for
// the camera, a preview of the picture DevicePictures takes next, the round shutter
// (accessibility label "拍照", which takes that picture) and 取消; for the library, the
// folder's pictures as a grid (a tap picks one) under a bar with 取消.

#include <memory>
#include <string>

#include "OptionalMethods.h"
#include "UIButton.h"
#include "UIImage.h"
#include "UIViewController.h"
#include "Value.h"

enum class UIImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

inline constexpr const char* UIImagePickerControllerOriginalImage =
    "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerMediaType = "UIImagePickerControllerMediaType";

class UIImagePickerController;

enum class UIImagePickerControllerDelegateOp { DidFinishPickingMedia, DidCancel };

class UIImagePickerControllerDelegate : public OptionalMethods<UIImagePickerControllerDelegateOp> {
public:
    // `info` holds the picture (a UIImage) under UIImagePickerControllerOriginalImage.
    virtual void imagePickerController(UIImagePickerController& /*picker*/,
                                       const Dictionary& /*info*/) {}
    virtual void imagePickerControllerDidCancel(UIImagePickerController& /*picker*/) {}
};

class UIImagePickerController : public UIViewController {
public:
    std::string className() const override { return "UIImagePickerController"; }

    // Every source exists unless set otherwise.
    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
    static void setSourceTypeAvailable(UIImagePickerControllerSourceType type, bool available);

    UIImagePickerControllerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(UIImagePickerControllerSourceType type) { m_sourceType = type; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    const std::weak_ptr<UIImagePickerControllerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UIImagePickerControllerDelegate> d) {
        m_delegate = std::move(d);
    }

    // The user took (or chose) the picture: the delegate hears it when it answers.
    void pickImage(std::shared_ptr<UIImage> image);
    // The user cancelled (nothing while the picker is being dismissed).
    void cancel();
    // The shutter: DevicePictures takes the next picture and the delegate hears it; false
    // when the camera is unavailable or the picker is being dismissed.
    bool takePicture();
    // The camera screen's shutter; null for the library.
    UIButton* shutterButton();

    void loadView() override;

private:
    UIImagePickerControllerSourceType m_sourceType =
        UIImagePickerControllerSourceType::PhotoLibrary;
    bool m_allowsEditing = false;
    std::weak_ptr<UIImagePickerControllerDelegate> m_delegate;
};
