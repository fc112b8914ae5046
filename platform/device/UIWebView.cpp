/*
 * Shows what a loaded URL names, or a call prompt in a window of its own. loadRequest records the
 * URL in the view's list and in the process-wide g_allLoaded, clears the previous page, and then
 * picks a path. A tel or telprompt URL goes to the shared dial prompt. A file URL becomes a path
 * that, by its extension, is shown as a text page, a picture in a scroll view, a poppler-rendered
 * PDF page, or a message. layoutSubviews keeps the page or message at the view's bounds, and one
 * static prompt record means at most one prompt shows across all web views.
 */
#include "UIWebView.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <cairo.h>
#include <poppler.h>

#include <cmath>

#include "CGContextCairo.h"
#include "DialogLook.h"
#include "Dispatch.h"
#include "Encoding.h"
#include "FileManager.h"
#include "RecordedList.h"
#include "TextMeasure.h"
#include "UIApplication.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIScreen.h"
#include "UIScrollView.h"
#include "UIWindow.h"

namespace {

// Shared by every UIWebView: each loadRequest adds its URL in call order, and only clearLoadedURLs
// empties it.
RecordedList<std::string> g_allLoaded;

enum class UIWebViewFileKind { Text, Picture, Pdf, Other };

constexpr CGFloat kUIWebViewTextFontSize = 14;
constexpr UIEdgeInsets kUIWebViewTextInsets{8, 8, 8, 8};
// The text is laid out in pieces of about this many bytes (whole lines where it can), and
// only the pieces in sight are drawn: a long file never becomes one huge bitmap.
constexpr size_t kUIWebViewPieceBytes = 2048;

// Gives the lower-cased text after the last dot, or empty when there is none or that dot sits in a
// directory name: "/a/Notes.TXT" gives "txt", "/a.b/notes" gives empty since the dot precedes the
// last slash, and "/a/notes." gives empty.
std::string uiWebViewExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The kind rests on the extension alone, ignoring case; contents are not looked at, so a ".txt" of
// binary bytes takes the text path and is turned away by decoding.
UIWebViewFileKind uiWebViewKindOf(const std::string& path) {
    const std::string ext = uiWebViewExtension(path);
    for (const char* text : {"txt", "csv", "log"})
        if (ext == text) return UIWebViewFileKind::Text;
    for (const char* picture : {"png", "jpg", "jpeg", "gif", "bmp"})
        if (ext == picture) return UIWebViewFileKind::Picture;
    if (ext == "pdf") return UIWebViewFileKind::Pdf;
    return UIWebViewFileKind::Other;
}

int uiWebViewHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each "%" followed by two hex digits becomes that byte, so "a%20b" becomes "a b"; a "%" without
// two valid digits after it, including one near the end, is kept as written.
std::string uiWebViewPercentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = uiWebViewHexDigit(s[i + 1]), lo = uiWebViewHexDigit(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The local file a file:// URL names (as written, else percent-decoded when only that
// exists); empty for other URLs.
std::string uiWebViewFilePath(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() <= scheme.size()) return {};
    std::string head = url.substr(0, scheme.size());
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (head != scheme) return {};
    std::string path = url.substr(scheme.size());
    if (path.rfind("localhost/", 0) == 0) path.erase(0, std::string_view("localhost").size());
    // The path as written is tried first, so a file whose real name contains "%" is found before
    // decoding could change it.
    if (FileManager::isFile(path)) return path;
    const std::string decoded = uiWebViewPercentDecoded(path);
    // When neither form is a file, the undecoded path comes back so the caller's not-found message
    // names the file as written.
    return FileManager::isFile(decoded) ? decoded : path;
}

// Up to the limit of the file's first bytes; nothing when it cannot be read.
std::optional<std::string> uiWebViewReadHead(const std::string& path, size_t limit,
                                             bool& truncated) {
    if (!FileManager::isFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The buffer is one byte longer than the expected size capped at the limit, so reading that
    // extra byte tells whether the file goes on: with limit 1048576 and a 3 MB file, 1048577 bytes
    // are read, truncated is set and the text is cut back to 1048576. An unknown size counts as 0.
    const int64_t size = FileManager::fileSize(path).value_or(0);
    std::string bytes(
        static_cast<size_t>(std::clamp<int64_t>(size, 0, static_cast<int64_t>(limit))) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read that ends early only sets eof and fail, which is expected here; only bad, a real read
    // error, gives nothing.
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    truncated = bytes.size() > limit;
    if (truncated) bytes.resize(limit);
    return bytes;
}

// The bytes as UTF-8 text: UTF-8 when they are, else GB18030; a cut-off file may end in
// part of a character, which is dropped. Nothing when neither reading holds.
std::optional<std::string> uiWebViewDecode(const std::string& bytes, bool truncated) {
    // A file cut at the limit may end inside a multi-byte character, so up to three trailing bytes
    // are dropped in turn until a decoding holds, while a whole file gets one try. Every UTF-8 cut
    // is tried before GB18030, so bytes that are UTF-8 once a partial character is dropped are
    // read as UTF-8.
    const size_t tries = truncated ? 4 : 1;
    for (TextEncoding encoding : {TextEncoding::UTF8, TextEncoding::GB18030}) {
        for (size_t cut = 0; cut < tries && cut <= bytes.size(); ++cut) {
            auto text = decodeText(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   bytes.size() - cut, encoding);
            if (text) return text;
        }
    }
    return std::nullopt;
}

// Line ends become "\n"; NULs (which would end the text early when drawn) go.
std::string uiWebViewCleanText(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') continue;
        // "\r\n" keeps only its "\n" and a lone "\r" becomes one: "a\r\nb\rc" becomes "a\nb\nc".
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            out += '\n';
            continue;
        }
        out += c;
    }
    return out;
}

// The text cut into pieces of whole lines of about kUIWebViewPieceBytes; a longer line is
// cut between characters. Each piece holds its lines without their final line break.
std::vector<std::string> uiWebViewPieces(std::string_view text) {
    // The file's last line break ends its last line; it starts no new one.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::vector<std::string> pieces;
    std::string piece;
    // Whether piece holds at least one line; a piece holding one blank line is empty, so the
    // string's emptiness cannot tell.
    bool open = false;
    size_t start = 0;
    // The `<=` runs the loop once even for empty text, which yields one empty piece. "a\nb\n" is
    // trimmed to "a\nb" and gives the single piece "a\nb".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        // A line longer than a piece is cut into chunks, each cut stepping back over UTF-8
        // continuation bytes (10xxxxxx) so no character splits: when byte 2048 continues a
        // character starting at 2047, the chunk ends at 2047. An open piece is pushed first to
        // keep the order, and the remainder, at most one piece long, takes the usual path below.
        while (line.size() > kUIWebViewPieceBytes) {
            size_t cut = kUIWebViewPieceBytes;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            if (open) pieces.push_back(std::move(piece));
            pieces.emplace_back(line.substr(0, cut));
            piece.clear();
            open = false;
            line.remove_prefix(cut);
        }
        // The +1 counts the joining "\n": a 2000-byte piece and a 60-byte line make 2061, over
        // 2048, so the piece closes and the line starts a new one.
        if (open && piece.size() + line.size() + 1 > kUIWebViewPieceBytes) {
            pieces.push_back(std::move(piece));
            piece.clear();
            open = false;
        }
        if (open) piece += '\n';
        piece.append(line);
        open = true;
        if (end == text.size()) break;
        start = end + 1;
    }
    if (open) pieces.push_back(std::move(piece));
    return pieces;
}

// The text page: a scroll view that measures its pieces at its width and keeps labels only
// for the pieces in sight.
class UIWebViewTextPage : public UIScrollView {
public:
    explicit UIWebViewTextPage(const std::string& text)
        : m_pieces(uiWebViewPieces(text)),
          m_font(UIFont::systemFontOfSize(kUIWebViewTextFontSize)) {
        setBackgroundColor(UIColor::whiteColor());
        setAlwaysBounceVertical(true);
        m_labels.resize(m_pieces.size());
    }
    std::string className() const override { return "UIWebViewTextPage"; }

    // m_tops holds each piece's top plus a final entry for the last one's bottom, so piece i spans
    // m_tops[i] to m_tops[i + 1]; it is rebuilt only when the width changes.
    void layoutSubviews() override {
        UIScrollView::layoutSubviews();
        const CGFloat width = bounds().size.width;
        if (width != m_measuredWidth) measure(width);
        const CGSize content = CGSizeMake(width, m_tops.back() + kUIWebViewTextInsets.bottom);
        if (!(contentSize() == content)) setContentSize(content);
        const CGFloat top = contentOffset().y, bottom = top + bounds().size.height;
        for (size_t i = 0; i < m_pieces.size(); ++i) {
            auto& label = m_labels[i];
            // A piece keeps a label only while it overlaps the window in sight. With tops {8, 300,
            // 600}, offset 350 and height 200, the window is 350 to 550: piece 0 loses its label
            // and piece 1 gets one.
            if (!(m_tops[i + 1] > top && m_tops[i] < bottom)) {
                if (label) label->removeFromSuperview();
                label.reset();
                continue;
            }
            if (!label) {
                label = std::make_shared<UILabel>();
                label->setNumberOfLines(0);
                label->setFont(m_font);
                label->setTextColor(UIColor::blackColor());
                label->setBackgroundColor(UIColor::clearColor());
                label->setUserInteractionEnabled(false);
                label->setText(m_pieces[i]);
                addSubview(label);
            }
            label->setFrame(CGRectMake(kUIWebViewTextInsets.left, m_tops[i], textWidth(width),
                                       m_tops[i + 1] - m_tops[i]));
        }
    }

private:
    CGFloat textWidth(CGFloat width) const {
        return std::max<CGFloat>(1, width - kUIWebViewTextInsets.left - kUIWebViewTextInsets.right);
    }
    // Each piece is measured at the text width with no height limit, never counts less than one
    // line, and is rounded up to whole points; tops accumulate from the top inset.
    void measure(CGFloat width) {
        m_measuredWidth = width;
        m_tops.assign(1, kUIWebViewTextInsets.top);
        for (const auto& piece : m_pieces) {
            // A blank piece still takes its line.
            const CGFloat height =
                piece.empty()
                    ? m_font->lineHeight()
                    : std::max(
                          m_font->lineHeight(),
                          measureText(piece, *m_font, CGSizeMake(textWidth(width), 1e9)).height);
            m_tops.push_back(m_tops.back() + std::ceil(height));
        }
    }

    std::vector<std::string> m_pieces;
    std::shared_ptr<UIFont> m_font;
    CGFloat m_measuredWidth = -1;
    std::vector<CGFloat> m_tops{kUIWebViewTextInsets.top};
    std::vector<std::shared_ptr<UILabel>> m_labels;
};

// --- PDF -----------------------------------------------------------------------------------

constexpr CGFloat kUIWebViewPdfGap = 8;
constexpr double kUIWebViewPdfMaxZoom = 4;

// An open PDF document (poppler), released with the page.
struct UIWebViewPdfDocument {
    // The document's reference, dropped when the last shared owner goes, so the opener and the PDF
    // page share one document.
    PopplerDocument* document = nullptr;
    ~UIWebViewPdfDocument() {
        if (document) g_object_unref(document);
    }
};

// Opens the file; the reason in `why` when it cannot.
std::shared_ptr<UIWebViewPdfDocument> uiWebViewOpenPdf(const std::string& path, std::string& why) {
    auto bytes = FileManager::readFile(path);
    if (!bytes) {
        why = "文件不能读取";
        return nullptr;
    }
    GError* error = nullptr;
    GBytes* data = g_bytes_new(bytes->data(), bytes->size());
    PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &error);
    g_bytes_unref(data);
    if (!document) {
        // An encrypted document gets its own reason; any other failure, with or without an error,
        // is reported as damaged or not a PDF.
        const bool locked =
            error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
        why = locked ? "文件有密码保护" : "文件已损坏或不是 PDF";
        if (error) g_error_free(error);
        return nullptr;
    }
    // Wrapped before the page-count check, so returning null there releases the document through
    // the wrapper's destructor.
    auto open = std::make_shared<UIWebViewPdfDocument>();
    open->document = document;
    if (poppler_document_get_n_pages(document) <= 0) {
        why = "文件中没有页面";
        return nullptr;
    }
    return open;
}

// The page's picture at `width` points, drawn at the scale (pixels per point) on white.
std::shared_ptr<UIImage> uiWebViewRenderPdfPage(PopplerPage* page, CGFloat width, double scale) {
    double pw = 0, ph = 0;
    poppler_page_get_size(page, &pw, &ph);
    if (pw <= 0 || ph <= 0 || width <= 0) return nullptr;
    // fit turns page points into view points and scale turns those into pixels: an A4 page of 595
    // by 842 drawn at width 400 and scale 3 gives fit 0.672 and a 1200 by 1698 surface.
    const double fit = width / pw;
    const int w = std::max(1, int(std::lround(pw * fit * scale)));
    const int h = std::max(1, int(std::lround(ph * fit * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, fit * scale, fit * scale);
    poppler_page_render(page, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // A failed surface gives null and leaves the page view without an image, so drawPagesInSight
    // tries that page again on its next pass.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return UIImage::imageWithCGImage(imageFromSurface(surface), scale);
}

// The PDF page: the document's pages one under another at the page's width, on grey, each
// drawn when it first comes into sight; a double tap zooms in and out, and the scroll
// view zooms the pages up to kUIWebViewPdfMaxZoom.
class UIWebViewPdfPage : public UIScrollView, public UIScrollViewDelegate {
public:
    // Each page's size is read once here to store its aspect (height over width), with 1.414 when
    // a page or its size cannot be read; pages are released at once and drawn only later, each
    // into a white image view inside the m_pages container that the zoom scales.
    explicit UIWebViewPdfPage(std::shared_ptr<UIWebViewPdfDocument> document)
        : m_document(std::move(document)) {
        UIScrollViewDelegate::setResponds({UIScrollViewDelegateOp::ViewForZooming,
                                           UIScrollViewDelegateOp::DidScroll,
                                           UIScrollViewDelegateOp::DidZoom});
        setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
        setAlwaysBounceVertical(true);
        setMinimumZoomScale(1);
        setMaximumZoomScale(kUIWebViewPdfMaxZoom);
        m_pages = std::make_shared<UIView>();
        addSubview(m_pages);
        const int count = poppler_document_get_n_pages(m_document->document);
        for (int i = 0; i < count; ++i) {
            PopplerPage* page = poppler_document_get_page(m_document->document, i);
            double pw = 0, ph = 0;
            if (page) {
                poppler_page_get_size(page, &pw, &ph);
                g_object_unref(page);
            }
            m_aspects.push_back(pw > 0 && ph > 0 ? ph / pw : 1.414);
            auto view = std::make_shared<UIImageView>();
            view->setBackgroundColor(UIColor::whiteColor());
            view->setAccessibilityLabel("第 " + std::to_string(i + 1) + " 页");
            m_pages->addSubview(view);
            m_pageViews.push_back(view);
        }
        auto doubleTap = std::make_shared<UITapGestureRecognizer>();
        doubleTap->setNumberOfTapsRequired(2);
        doubleTap->addTarget(this, [this](UIGestureRecognizer& r) {
            if (r.state() != UIGestureRecognizerState::Ended) return;
            // A zoom above 1.01 counts as zoomed in and returns to 1; anything else goes to 2,
            // animated.
            setZoomScale(zoomScale() > 1.01 ? 1.0 : 2.0, true);
        });
        addGestureRecognizer(doubleTap);
    }
    std::string className() const override { return "UIWebViewPdfPage"; }
    // The page is its own delegate; shared_from_this cannot work in the constructor, so this must
    // follow make_shared, as loadRequest does.
    void attach() { setDelegate(std::static_pointer_cast<UIWebViewPdfPage>(shared_from_this())); }
    UIView* viewForZoomingInScrollView(UIScrollView&) override { return m_pages.get(); }
    void scrollViewDidScroll(UIScrollView&) override { drawPagesInSight(); }
    void scrollViewDidZoom(UIScrollView&) override { drawPagesInSight(); }
    size_t pageCount() const { return m_pageViews.size(); }

    void layoutSubviews() override {
        UIScrollView::layoutSubviews();
        const CGFloat width = bounds().size.width;
        // Relaid out only when the width changes while unzoomed, since frames live in the
        // container the zoom scales. At width 320 pages are 304 wide, an A4 aspect of about 1.415
        // gives height 431, and 8 points separate pages.
        if (width != m_laidOutWidth && !isZooming() && zoomScale() == 1) {
            m_laidOutWidth = width;
            const CGFloat pageWidth = std::max<CGFloat>(1, width - 2 * kUIWebViewPdfGap);
            CGFloat y = kUIWebViewPdfGap;
            for (size_t i = 0; i < m_pageViews.size(); ++i) {
                const CGFloat h = std::ceil(pageWidth * m_aspects[i]);
                if (m_pageViews[i]->image() && m_pageViews[i]->image()->size().width != pageWidth)
                    m_pageViews[i]->setImage(nullptr);
                m_pageViews[i]->setFrame(CGRectMake(kUIWebViewPdfGap, y, pageWidth, h));
                y += h + kUIWebViewPdfGap;
            }
            m_pages->setFrame(CGRectMake(0, 0, width, y));
            setContentSize(CGSizeMake(width, y));
        }
        drawPagesInSight();
    }

private:
    void drawPagesInSight() {
        // Bounds are divided by the zoom to reach the container's unzoomed coordinates: at zoom 2
        // with bounds from 1000 down 600 points, pages overlapping 500 to 800 are drawn. A zero
        // zoom counts as 1 so the division is defined.
        const double zoom = zoomScale() > 0 ? zoomScale() : 1;
        const CGRect shown = bounds();
        const CGFloat top = shown.origin.y / zoom,
                      bottom = (shown.origin.y + shown.size.height) / zoom;
        for (size_t i = 0; i < m_pageViews.size(); ++i) {
            auto& view = m_pageViews[i];
            const CGRect f = view->frame();
            if (view->image() || f.origin.y > bottom || f.origin.y + f.size.height < top) continue;
            PopplerPage* page = poppler_document_get_page(m_document->document, int(i));
            if (!page) continue;
            // Drawn finer than the screen so that zooming in stays sharp for a while.
            view->setImage(uiWebViewRenderPdfPage(page, f.size.width, kUIWebViewPdfDrawScale));
            g_object_unref(page);
        }
    }
    static constexpr double kUIWebViewPdfDrawScale = 3;

    std::shared_ptr<UIWebViewPdfDocument> m_document;
    std::shared_ptr<UIView> m_pages;
    std::vector<CGFloat> m_aspects;
    std::vector<std::shared_ptr<UIImageView>> m_pageViews;
    CGFloat m_laidOutWidth = -1;
};

// --- The call prompt ------------------------------------------------------------------------

bool uiWebViewIsTelephone(const std::string& url) {
    std::string head = url.substr(0, std::min<size_t>(url.size(), 10));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head.rfind("tel:", 0) == 0 || head.rfind("telprompt:", 0) == 0;
}

std::string uiWebViewTelephoneNumber(const std::string& url) {
    std::string rest = url.substr(url.find(':') + 1);
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    return uiWebViewPercentDecoded(rest);
}

struct UIWebViewDialPrompt {
    std::shared_ptr<UIWindow> window;
    std::string number;
    std::string url;
};

UIWebViewDialPrompt& uiWebViewDialPrompt() {
    // Made on first use, which registers the reset action once; the record is never freed.
    static auto* prompt = [] {
        // A reset of the application takes an open prompt away, as cancelled.
        UIApplication::sharedApplication()->addResetAction(
            [] { UIWebView::answerDialPrompt(false); });
        return new UIWebViewDialPrompt;
    }();
    return *prompt;
}

}  // namespace

bool UIWebView::answerDialPrompt(bool call) {
    auto& prompt = uiWebViewDialPrompt();
    if (!prompt.window) return false;
    prompt.window->setHidden(true);
    // The window may be inside its own button's action: it goes after it.
    auto window = std::move(prompt.window);
    // The block holds the last reference, so the window is released on a later main-queue turn,
    // after the button's action returns.
    DispatchQueue::main()->async([window] {});
    // Copied out because the next line clears the record; the prompt already reads as closed when
    // openURL runs.
    const std::string url = prompt.url;
    prompt = {};
    if (call) UIApplication::sharedApplication()->openURL(url);
    return true;
}

std::string UIWebView::dialPromptNumber() {
    return uiWebViewDialPrompt().number;
}

void UIWebView::showDialPrompt(const std::string& url) {
    auto& prompt = uiWebViewDialPrompt();
    // An open prompt is cancelled first, so an old prompt never outlives a new request, even when
    // the new URL has no number and shows nothing.
    if (prompt.window) answerDialPrompt(false);
    const std::string number = uiWebViewTelephoneNumber(url);
    if (number.empty()) return;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto window = std::make_shared<UIWindow>(screen);
    // Over the application's alerts, as the system's own prompt.
    window->setWindowLevel(UIWindowLevelAlert + 1);
    window->setBackgroundColor(dialoglook::backdropColor());
    auto box = dialoglook::box();
    constexpr CGFloat kWidth = 270, kRow = 44, kTop = 76;
    // The box is 270 wide: 76 points for number and question over a 44-point row of two half-width
    // buttons, centred; on a 320 by 568 screen it sits at 25, 224.
    box->setFrame(CGRectMake((screen.size.width - kWidth) / 2,
                             (screen.size.height - kTop - kRow) / 2, kWidth, kTop + kRow));
    auto title = dialoglook::label(number, UIFont::boldSystemFontOfSize(17));
    title->setFrame(CGRectMake(12, 14, kWidth - 24, 24));
    title->setAccessibilityLabel("呼叫号码");
    box->addSubview(title);
    auto message = dialoglook::label("拨打此号码？", UIFont::systemFontOfSize(13));
    message->setFrame(CGRectMake(12, 42, kWidth - 24, 20));
    box->addSubview(message);
    auto line = dialoglook::separator();
    line->setFrame(CGRectMake(0, kTop, kWidth, dialoglook::kLine));
    box->addSubview(line);
    auto middle = dialoglook::separator();
    middle->setFrame(CGRectMake(kWidth / 2, kTop, dialoglook::kLine, kRow));
    box->addSubview(middle);
    auto makeButton = [&](const std::string& text, bool call, CGFloat x) {
        auto button = UIButton::buttonWithType(UIButtonType::System);
        button->setTitle(text, UIControlStateNormal);
        button->titleLabel()->setFont(call ? UIFont::boldSystemFontOfSize(17)
                                           : UIFont::systemFontOfSize(17));
        button->setAccessibilityLabel(text);
        button->setFrame(CGRectMake(x, kTop, kWidth / 2, kRow));
        button->addTarget(
            button.get(),
            {text, [call](UIControl&, UIEvent*) { UIWebView::answerDialPrompt(call); }},
            UIControlEventTouchUpInside);
        box->addSubview(button);
    };
    makeButton("取消", false, 0);
    makeButton("呼叫", true, kWidth / 2);
    window->addSubview(box);
    // Shown, never made key: the application's window keeps its keyboard.
    window->setHidden(false);
    prompt = {window, number, url};
}

namespace {}  // namespace

UIWebView::UIWebView(CGRect frame) : UIView(frame) {}

UIWebView::~UIWebView() = default;

void UIWebView::setScalesPageToFit(bool scales) {
    m_scalesPageToFit = scales;
    setNeedsLayout();
}

// The URL is recorded and made current before any check, so tel URLs, other schemes and failing
// files appear in both lists; the previous page is cleared on every load.
void UIWebView::loadRequest(const std::string& url) {
    m_current = url;
    m_loaded.push_back(url);
    g_allLoaded.add(url);

    clearPage();
    if (uiWebViewIsTelephone(url)) {
        showDialPrompt(url);
        return;
    }
    const std::string path = uiWebViewFilePath(url);
    if (path.empty()) return;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!FileManager::isFile(path)) {
        showMessage("无法显示文件：找不到 " + name);
        return;
    }
    switch (uiWebViewKindOf(path)) {
        case UIWebViewFileKind::Text: {
            bool truncated = false;
            auto bytes = uiWebViewReadHead(path, kMaxTextBytes, truncated);
            if (!bytes) {
                showMessage("无法显示文件：" + name + " 不能读取");
                return;
            }
            auto text = uiWebViewDecode(*bytes, truncated);
            if (text)
                showText(uiWebViewCleanText(std::move(*text)));
            else
                showMessage("无法显示文件：" + name + " 不是可读的文本");
            break;
        }
        case UIWebViewFileKind::Picture:
            if (auto image = UIImage::imageWithContentsOfFile(path))
                showImage(std::move(image));
            else
                showMessage("无法显示图片：" + name + " 已损坏或格式不受支持");
            break;
        case UIWebViewFileKind::Pdf: {
            std::string why;
            if (auto document = uiWebViewOpenPdf(path, why)) {
                auto page = std::make_shared<UIWebViewPdfPage>(std::move(document));
                page->attach();
                m_pdfPageCount = page->pageCount();
                m_page = page;
                m_page->setFrame(bounds());
                addSubview(m_page);
                setNeedsLayout();
            } else {
                showMessage("无法显示 PDF：" + name + " " + why);
            }
            break;
        }
        case UIWebViewFileKind::Other: {
            const std::string ext = uiWebViewExtension(path);
            showMessage("无法显示文件：本机不能打开" +
                        (ext.empty() ? std::string("这类文件") : "." + ext + " 文件") + "（" +
                        name + "）");
            break;
        }
    }
}

std::vector<std::string> UIWebView::allLoadedURLs() {
    return g_allLoaded.items();
}

void UIWebView::clearLoadedURLs() {
    g_allLoaded.clear();
}

// Removes the page and message views and resets every shown value, so each getter reports nothing
// until the next show.
void UIWebView::clearPage() {
    if (m_page) m_page->removeFromSuperview();
    if (m_messageView) m_messageView->removeFromSuperview();
    m_messageView.reset();
    m_shownMessage.clear();
    m_pdfPageCount = 0;
    m_page.reset();
    m_imageView.reset();
    m_shownText.clear();
    m_shownImage.reset();
}

void UIWebView::showText(std::string text) {
    m_shownText = std::move(text);
    m_page = std::make_shared<UIWebViewTextPage>(m_shownText);
    m_page->setFrame(bounds());
    addSubview(m_page);
    setNeedsLayout();
}

void UIWebView::showImage(std::shared_ptr<UIImage> image) {
    m_shownImage = std::move(image);
    m_page = std::make_shared<UIScrollView>(bounds());
    m_page->setBackgroundColor(UIColor::whiteColor());
    m_imageView = std::make_shared<UIImageView>(m_shownImage);
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    m_page->addSubview(m_imageView);
    addSubview(m_page);
    layoutImage();
    setNeedsLayout();
}

// The scale is 1 unless fitting is on, then the least of 1 and both fit ratios; content is at
// least the area, so a smaller picture sits centred. Area 320 by 480 and picture 640 by 480 give
// scale 0.5, a 320 by 240 frame at y 120; without fitting the content is 640 by 480 and scrolls
// sideways.
void UIWebView::layoutImage() {
    const CGSize area = bounds().size;
    const CGSize natural = m_shownImage->size();
    CGFloat scale = 1;
    // Fitting shrinks a large picture to the page; a small one keeps its size.
    if (m_scalesPageToFit && natural.width > 0 && natural.height > 0)
        scale = std::min<CGFloat>({1, area.width / natural.width, area.height / natural.height});
    const CGSize shown = CGSizeMake(natural.width * scale, natural.height * scale);
    const CGSize content =
        CGSizeMake(std::max(area.width, shown.width), std::max(area.height, shown.height));
    m_page->setContentSize(content);
    m_imageView->setFrame(CGRectMake((content.width - shown.width) / 2,
                                     (content.height - shown.height) / 2, shown.width,
                                     shown.height));
}

void UIWebView::showMessage(std::string message) {
    m_shownMessage = std::move(message);
    m_messageView = std::make_shared<UIView>(bounds());
    m_messageView->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>();
    label->setText(m_shownMessage);
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextColor(UIColor::darkGrayColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setAccessibilityLabel("无法显示");
    m_messageView->addSubview(label);
    addSubview(m_messageView);
    setNeedsLayout();
}

// The message view follows the bounds with its label inset 20 points; the page is resized only
// when its frame differs, and a picture is fitted again on every pass.
void UIWebView::layoutSubviews() {
    UIView::layoutSubviews();
    if (m_messageView) {
        m_messageView->setFrame(bounds());
        for (const auto& label : m_messageView->subviews())
            label->setFrame(CGRectInset(bounds(), 20, 20));
    }
    if (!m_page) return;
    if (!(m_page->frame() == bounds())) m_page->setFrame(bounds());
    if (m_imageView) layoutImage();
}
