#pragma once
// Where the camera and the photo album get their pictures on a machine without either:
// a folder of PNG and JPEG files (default $OBRIN_HOME/Pictures), read in name order.
// The camera takes the folder's pictures one after another (starting over at the end);
// the album shows them all.

#include <memory>
#include <string>
#include <vector>

#include "UIImage.h"

class UIImagePickerController;

class DevicePictures {
public:
    // $OBRIN_HOME/Pictures unless set; an empty text restores the default.
    static std::string folder();
    static void setFolder(std::string folder);

    // The pictures of the folder in name order; files that are not images are skipped.
    static std::vector<std::shared_ptr<UIImage>> load();

    // The camera takes the next picture of the folder and hands it to the picker's
    // delegate; false (and the picker cancelled) when the folder has none or the camera
    // is not available.
    static bool takePicture(UIImagePickerController& picker);
    // Fills every album picker with the folder's pictures; answers how many.
    static size_t loadAlbum();
};
