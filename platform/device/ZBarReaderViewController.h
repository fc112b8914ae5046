#pragma once
// The barcode reader: a screen presented modally that reads a barcode through the camera
// and hands the delegate the symbols it found.
//
// The camera is a folder of images (default $OBRIN_HOME/Pictures/Barcodes) or an image a
// test hands over; images are decoded for real with zbar.
//
// Its screen: a bar "扫描条码" with 取消, the first picture of the camera folder (or where
// to put pictures when it has none) and 扫描, which scans the folder and says so when no
// picture holds a code. Cancelling closes the reader when its delegate leaves it open.

#include <memory>
#include <string>
#include <vector>

#include "CGImage.h"
#include "UIViewController.h"

// One decoded symbol: its type name as zbar spells it ("QR-Code", "EAN-13", …) and data.
struct ZBarSymbol {
    std::string typeName;
    std::string data;
};

// Symbologies that can be switched off.
enum class ZBarSymbology { EAN13, EAN8, UPCA, UPCE, I25, Code39, Code128, QRCode };

// Decodes every symbol zbar finds in the image (the image is read as grey levels).
std::vector<ZBarSymbol> decodeBarcodes(const CGImage& image,
                                       const std::vector<ZBarSymbology>& disabled = {});
// Reads a PNG or JPEG file and decodes it; empty when the file is not an image.
std::vector<ZBarSymbol> decodeBarcodeFile(const std::string& path,
                                          const std::vector<ZBarSymbology>& disabled = {});

class ZBarReaderViewController;

class ZBarReaderDelegate {
public:
    virtual ~ZBarReaderDelegate() = default;
    // The symbols of the picture (the first is the one read), with the picture.
    virtual void imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& reader,
                                                            const std::vector<ZBarSymbol>& symbols,
                                                            CGImageRef image) = 0;
    virtual void imagePickerControllerDidCancel(ZBarReaderViewController& /*reader*/) {}
};

class ZBarReaderViewController : public UIViewController {
public:
    std::string className() const override { return "ZBarReaderViewController"; }

    const std::weak_ptr<ZBarReaderDelegate>& readerDelegate() const { return m_delegate; }
    void setReaderDelegate(std::weak_ptr<ZBarReaderDelegate> d) { m_delegate = std::move(d); }
    // Interface orientations the screen supports (a bit mask).
    unsigned supportedOrientationsMask() const { return m_orientations; }
    void setSupportedOrientationsMask(unsigned mask) { m_orientations = mask; }
    void setSymbologyEnabled(ZBarSymbology symbology, bool enabled);
    bool isSymbologyEnabled(ZBarSymbology symbology) const;

    // The camera folder: $OBRIN_HOME/Pictures/Barcodes unless set.
    static std::string cameraFolder();
    static void setCameraFolder(std::string folder);

    // The camera sees `image`: when it holds a symbol, the delegate hears the result and
    // true is answered; otherwise the reader keeps looking.
    bool scanImage(CGImageRef image);
    // Scans the images of the camera folder in name order until one reads.
    bool scanCameraFolder();
    // The user cancelled.
    void cancel();

    void loadView() override;

    const std::vector<ZBarSymbol>& lastResults() const { return m_results; }

private:
    std::weak_ptr<ZBarReaderDelegate> m_delegate;
    unsigned m_orientations = 30;
    std::vector<ZBarSymbology> m_disabled;
    std::vector<ZBarSymbol> m_results;
};
