/*
 * Decodes barcodes from images with zbar and drives the reader screen. decodeBarcodes turns any
 * CGImage into an 8-bit grey buffer, scans it with all symbologies on except the disabled ones,
 * and returns each symbol with its data made into text. decodeBarcodeFile and scanCameraFolder
 * feed it images read from files. Each controller keeps its own disabled list and last results,
 * while the camera folder is one process-wide setting behind a mutex. scanImage stores results and
 * tells the delegate, cancel tells the delegate and dismisses the screen, and loadView builds the
 * view, whose buttons reach the controller only through a weak pointer.
 */
#include "ZBarReaderViewController.h"

#include <zbar.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "Encoding.h"
#include "FileManager.h"
#include "ImageCodec.h"
#include "StandInScreen.h"
#include "UIColor.h"
#include "UIImageView.h"
#include "UIScreen.h"

// The C interface of zbar is declared in its namespace when compiled as C++.
using namespace zbar;

namespace {

// Maps each symbology to zbar's constant; ZBAR_NONE is returned only for a value outside the enum.
zbar_symbol_type_t zbarType(ZBarSymbology s) {
    switch (s) {
        case ZBarSymbology::EAN13:
            return ZBAR_EAN13;
        case ZBarSymbology::EAN8:
            return ZBAR_EAN8;
        case ZBarSymbology::UPCA:
            return ZBAR_UPCA;
        case ZBarSymbology::UPCE:
            return ZBAR_UPCE;
        case ZBarSymbology::I25:
            return ZBAR_I25;
        case ZBarSymbology::Code39:
            return ZBAR_CODE39;
        case ZBarSymbology::Code128:
            return ZBAR_CODE128;
        case ZBarSymbology::QRCode:
            return ZBAR_QRCODE;
    }
    return ZBAR_NONE;
}

// Process-wide override of the camera folder; empty means the default under the home directory.
std::mutex g_folderMutex;
std::string g_cameraFolder;

}  // namespace

std::vector<ZBarSymbol> decodeBarcodes(const CGImage& image,
                                       const std::vector<ZBarSymbology>& disabled) {
    const int w = image.width(), h = image.height();
    std::vector<ZBarSymbol> found;
    // An image with no pixels returns no symbols without touching zbar.
    if (w <= 0 || h <= 0) return found;
    // Grey levels over white: transparent pixels read as paper.
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RGBA8 p = image.pixelAt(x, y);
            const double luma = 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue;
            const double a = p.alpha / 255.0;
            // Alpha is blended over white. Example: a black pixel at alpha 128 gives
            // 255*(1-128/255)+0.5 = 127.5, stored as 127.
            grey[size_t(y) * size_t(w) + size_t(x)] = uint8_t(luma * a + 255.0 * (1 - a) + 0.5);
        }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // ZBAR_NONE applies the setting to every symbology, so all start enabled and the disabled list
    // then switches single ones off.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    // zbar's own guess at a QR code's text encoding turns UTF-8 Chinese into Shift-JIS
    // mojibake; take the bytes and read them as UTF-8, else as GB18030.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    for (ZBarSymbology s : disabled)
        zbar_image_scanner_set_config(scanner, zbarType(s), ZBAR_CFG_ENABLE, 0);
    zbar_image_t* zimage = zbar_image_create();
    // Y800 is zbar's one-byte-per-pixel grey format, which matches the w*h buffer.
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(w), unsigned(h));
    // zbar reads the buffer in place; no cleanup handler, the vector outlives the image.
    zbar_image_set_data(zimage, grey.data(), grey.size(), nullptr);
    // zbar_scan_image answers the number of symbols found; zero or an error leaves the list empty.
    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t* sym = zbar_image_first_symbol(zimage); sym;
             sym = zbar_symbol_next(sym)) {
            // The data is taken with its length, so embedded zero bytes survive.
            std::string data(zbar_symbol_get_data(sym), zbar_symbol_get_data_length(sym));
            // Text that is not valid UTF-8 is tried as GB18030; if that also fails, the raw bytes
            // are kept.
            if (!isValidUTF8(data)) {
                auto text = decodeText(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                       TextEncoding::GB18030);
                if (text) data = std::move(*text);
            }
            found.push_back({zbar_get_symbol_name(zbar_symbol_get_type(sym)), std::move(data)});
        }
    }
    // The grey vector is freed only after both zbar objects, at return.
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}

std::vector<ZBarSymbol> decodeBarcodeFile(const std::string& path,
                                          const std::vector<ZBarSymbology>& disabled) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file and bytes that are not an image both give an empty list, the same as an
    // image without codes.
    if (!in) return {};
    const Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CGImageRef image = decodeImage(bytes.data(), bytes.size());
    if (!image) return {};
    return decodeBarcodes(*image, disabled);
}

void ZBarReaderViewController::setSymbologyEnabled(ZBarSymbology symbology, bool enabled) {
    // Erasing first keeps each symbology in the list at most once, however often it is switched
    // off.
    std::erase(m_disabled, symbology);
    if (!enabled) m_disabled.push_back(symbology);
}

bool ZBarReaderViewController::isSymbologyEnabled(ZBarSymbology symbology) const {
    return std::find(m_disabled.begin(), m_disabled.end(), symbology) == m_disabled.end();
}

std::string ZBarReaderViewController::cameraFolder() {
    std::lock_guard lock(g_folderMutex);
    // An empty setting falls back to Pictures/Barcodes under the home directory, so setting ""
    // restores the default.
    if (!g_cameraFolder.empty()) return g_cameraFolder;
    return (std::filesystem::path(FileManager::homeDirectory()) / "Pictures" / "Barcodes").string();
}

void ZBarReaderViewController::setCameraFolder(std::string folder) {
    std::lock_guard lock(g_folderMutex);
    g_cameraFolder = std::move(folder);
}

bool ZBarReaderViewController::scanImage(CGImageRef image) {
    if (!image) return false;
    std::vector<ZBarSymbol> symbols = decodeBarcodes(*image, m_disabled);
    if (symbols.empty()) return false;
    // Results are stored before the delegate is called so it can read lastResults; a failed scan
    // leaves the earlier results in place.
    m_results = symbols;
    // Keeps the controller alive while the delegate runs, since the delegate may drop its last
    // reference; this requires the controller to be owned by a shared_ptr.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->imagePickerControllerDidFinishPickingMedia(*this, symbols, image);
    // True once a symbol is read, whether or not a delegate is still there.
    return true;
}

bool ZBarReaderViewController::scanCameraFolder() {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With an error code, a missing or unreadable folder gives no files instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(cameraFolder(), ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    // Sorting by path gives name order; the first file that holds a code ends the scan and later
    // files are not read.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CGImageRef image = decodeImage(bytes.data(), bytes.size());
        // Files that do not decode as images are skipped.
        if (image && scanImage(image)) return true;
    }
    return false;
}

void ZBarReaderViewController::cancel() {
    // A second cancel during dismissal does nothing, so the delegate hears it once.
    if (isBeingDismissed()) return;
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock()) delegate->imagePickerControllerDidCancel(*this);
    // A reader left on screen would take every later touch.
    if (presentingViewController() && !isBeingDismissed()) dismissViewControllerAnimated(true);
}

namespace {

class BarcodeReaderView : public UIView {
public:
    // Builds the title bar with its cancel button, the preview, the status label and the scan
    // button, then picks the preview once; later changes to the folder show only in a newly built
    // view.
    BarcodeReaderView(std::function<bool()> scan, std::function<void()> cancel) {
        setBackgroundColor(UIColor::blackColor());
        m_bar = std::make_shared<StandInScreen::Bar>("扫描条码");
        m_bar->setLeftButton(StandInScreen::button("取消", std::move(cancel)));
        addSubview(m_bar);
        m_preview = std::make_shared<UIImageView>();
        m_preview->setContentMode(UIViewContentMode::ScaleAspectFit);
        addSubview(m_preview);
        m_status = StandInScreen::label("", 14, UIColor::whiteColor(), NSTextAlignment::Center);
        m_status->setNumberOfLines(0);
        m_status->setAccessibilityLabel("扫描结果");
        addSubview(m_status);
        m_scan = StandInScreen::button(
            "扫描",
            [this, scan] {
                // Any false answer, including one refused because the controller is gone or
                // closing, shows the no-barcode message; a success leaves the label as it was.
                if (scan && !scan()) m_status->setText("没有读到条码");
            },
            true);
        m_scan->setBackgroundColor(UIColor::colorWithRed(0.1, 0.5, 1, 1));
        m_scan->layer()->setCornerRadius(6);
        addSubview(m_scan);
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // Same name order as scanCameraFolder, but the preview shows the first file that loads as
        // an image, which need not be the one that reads.
        for (const auto& entry :
             std::filesystem::directory_iterator(ZBarReaderViewController::cameraFolder(), ec))
            if (entry.is_regular_file(ec)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            if (auto image = UIImage::imageWithContentsOfFile(file.string())) {
                m_preview->setImage(image);
                break;
            }
        // With no loadable image, the status label tells where to put pictures.
        if (!m_preview->image())
            m_status->setText("没有条码图片：请把图片放在 " +
                              ZBarReaderViewController::cameraFolder());
    }
    std::string className() const override { return "ZBarReaderView"; }
    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        const CGFloat bar = StandInScreen::kBarHeight;
        m_bar->setFrame(CGRectMake(0, 0, size.width, bar));
        // The bottom 130 points hold the status label (50 tall, at height-130) and the 160 by 44
        // scan button, 70 from the bottom. The preview fills the rest with 20-point margins,
        // clamped at zero on small views.
        const CGFloat bottom = 130;
        m_preview->setFrame(CGRectMake(20, bar + 20, std::max<CGFloat>(0, size.width - 40),
                                       std::max<CGFloat>(0, size.height - bar - 40 - bottom)));
        m_status->setFrame(CGRectMake(16, size.height - bottom, size.width - 32, 50));
        m_scan->setFrame(CGRectMake((size.width - 160) / 2, size.height - 70, 160, 44));
    }

private:
    std::shared_ptr<StandInScreen::Bar> m_bar;
    std::shared_ptr<UIImageView> m_preview;
    std::shared_ptr<UILabel> m_status;
    std::shared_ptr<UIButton> m_scan;
};

}  // namespace

void ZBarReaderViewController::loadView() {
    // The closures hold only a weak pointer, so the view's buttons do not keep the controller
    // alive and do nothing once it is gone; weak_from_this yields an Object pointer, hence the
    // cast.
    std::weak_ptr<Object> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<ZBarReaderViewController>(weak.lock()); };
    auto view = std::make_shared<BarcodeReaderView>(
        [self] {
            auto reader = self();
            // Scanning is refused while the reader is being dismissed.
            return reader && !reader->isBeingDismissed() && reader->scanCameraFolder();
        },
        [self] {
            if (auto reader = self()) reader->cancel();
        });
    view->setFrame(UIScreen::mainScreen()->bounds());
    setView(view);
}
