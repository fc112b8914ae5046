#pragma once
// Where the camera and the photo album get their pictures on a machine without either:
// a folder of PNG and JPEG files (default $OBRIN_HOME/Pictures), read in name order.
// The camera takes the folder's pictures one after another (starting over at the end);
// when the folder has none it takes a test card it draws itself (the date and time of the
// shot on colour bars), so that the camera works on a fresh machine. The album shows the
// folder's pictures.

#include <memory>
#include <string>
#include <vector>

#include "UIImage.h"

class UIImagePickerController;

class DevicePictures {
public:
    // The size of the test card, in pixels.
    static constexpr int kTestCardWidth = 640;
    static constexpr int kTestCardHeight = 480;

    // $OBRIN_HOME/Pictures unless set; an empty text restores the default.
    static std::string folder();
    static void setFolder(std::string folder);

    // The pictures of the folder in name order; files that are not images are skipped.
    static std::vector<std::shared_ptr<UIImage>> load();

    // The picture the camera takes next (what its preview shows), without taking it; the
    // file's name goes to *fileName (empty for the test card).
    static std::shared_ptr<UIImage> nextPicture(std::string* fileName = nullptr);
    // The test card for the clock's present time.
    static std::shared_ptr<UIImage> testCard();

    // The camera takes the next picture (see above) and hands it to the picker's
    // delegate; false (and the picker cancelled) when the camera is not available.
    static bool takePicture(UIImagePickerController& picker);
    // Fills every album picker with the folder's pictures; answers how many.
    static size_t loadAlbum();
};
