#include "UIWebView.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "Encoding.h"
#include "FileManager.h"
#include "RecordedList.h"
#include "TextMeasure.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIScrollView.h"

namespace {

RecordedList<std::string> g_allLoaded;

enum class UIWebViewFileKind { Text, Picture, Other };

constexpr CGFloat kUIWebViewTextFontSize = 14;
constexpr UIEdgeInsets kUIWebViewTextInsets{8, 8, 8, 8};
// The text is laid out in pieces of about this many bytes (whole lines where it can), and
// only the pieces in sight are drawn: a long file never becomes one huge bitmap.
constexpr size_t kUIWebViewPieceBytes = 2048;

std::string uiWebViewExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

UIWebViewFileKind uiWebViewKindOf(const std::string& path) {
    const std::string ext = uiWebViewExtension(path);
    for (const char* text : {"txt", "csv", "log"})
        if (ext == text) return UIWebViewFileKind::Text;
    for (const char* picture : {"png", "jpg", "jpeg", "gif", "bmp"})
        if (ext == picture) return UIWebViewFileKind::Picture;
    return UIWebViewFileKind::Other;
}

int uiWebViewHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
    if (FileManager::isFile(path)) return path;
    const std::string decoded = uiWebViewPercentDecoded(path);
    return FileManager::isFile(decoded) ? decoded : path;
}

// Up to the limit of the file's first bytes; nothing when it cannot be read.
std::optional<std::string> uiWebViewReadHead(const std::string& path, size_t limit,
                                             bool& truncated) {
    if (!FileManager::isFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const int64_t size = FileManager::fileSize(path).value_or(0);
    std::string bytes(
        static_cast<size_t>(std::clamp<int64_t>(size, 0, static_cast<int64_t>(limit))) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    truncated = bytes.size() > limit;
    if (truncated) bytes.resize(limit);
    return bytes;
}

// The bytes as UTF-8 text: UTF-8 when they are, else GB18030; a cut-off file may end in
// part of a character, which is dropped. Nothing when neither reading holds.
std::optional<std::string> uiWebViewDecode(const std::string& bytes, bool truncated) {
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
    bool open = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        while (line.size() > kUIWebViewPieceBytes) {
            size_t cut = kUIWebViewPieceBytes;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            if (open) pieces.push_back(std::move(piece));
            pieces.emplace_back(line.substr(0, cut));
            piece.clear();
            open = false;
            line.remove_prefix(cut);
        }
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

    void layoutSubviews() override {
        UIScrollView::layoutSubviews();
        const CGFloat width = bounds().size.width;
        if (width != m_measuredWidth) measure(width);
        const CGSize content = CGSizeMake(width, m_tops.back() + kUIWebViewTextInsets.bottom);
        if (!(contentSize() == content)) setContentSize(content);
        const CGFloat top = contentOffset().y, bottom = top + bounds().size.height;
        for (size_t i = 0; i < m_pieces.size(); ++i) {
            auto& label = m_labels[i];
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

}  // namespace

UIWebView::UIWebView(CGRect frame) : UIView(frame) {}

UIWebView::~UIWebView() = default;

void UIWebView::setScalesPageToFit(bool scales) {
    m_scalesPageToFit = scales;
    setNeedsLayout();
}

void UIWebView::loadRequest(const std::string& url) {
    m_current = url;
    m_loaded.push_back(url);
    g_allLoaded.add(url);

    clearPage();
    const std::string path = uiWebViewFilePath(url);
    if (path.empty()) return;
    switch (uiWebViewKindOf(path)) {
        case UIWebViewFileKind::Text: {
            bool truncated = false;
            auto bytes = uiWebViewReadHead(path, kMaxTextBytes, truncated);
            if (!bytes) return;
            auto text = uiWebViewDecode(*bytes, truncated);
            if (text) showText(uiWebViewCleanText(std::move(*text)));
            break;
        }
        case UIWebViewFileKind::Picture:
            if (auto image = UIImage::imageWithContentsOfFile(path)) showImage(std::move(image));
            break;
        case UIWebViewFileKind::Other:
            break;
    }
}

std::vector<std::string> UIWebView::allLoadedURLs() {
    return g_allLoaded.items();
}

void UIWebView::clearLoadedURLs() {
    g_allLoaded.clear();
}

void UIWebView::clearPage() {
    if (m_page) m_page->removeFromSuperview();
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

void UIWebView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!m_page) return;
    if (!(m_page->frame() == bounds())) m_page->setFrame(bounds());
    if (m_imageView) layoutImage();
}
