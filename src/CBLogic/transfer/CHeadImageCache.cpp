#include "CHeadImageCache.h"

#include "Digest.h"

CHeadImageCache::CHeadImageCache(const UIImage& image, std::string filePath)
    : UIImage(image), _filePath(std::move(filePath)) {}

std::shared_ptr<CHeadImageCache> CHeadImageCache::initWithContentsOfFile(const std::string& path) {
    if (path.empty()) return nullptr;
    auto image = UIImage::imageWithContentsOfFile(path);
    if (!image || image->isEmpty()) return nullptr;
    return std::make_shared<CHeadImageCache>(*image, path);
}

std::string CHeadImageCache::fileNameOfURL(const std::string& url) {
    std::string_view path(url);
    std::string_view query;
    if (const auto end = path.find_first_of("?#"); end != std::string_view::npos) {
        if (path[end] == '?') {
            query = path.substr(end + 1);
            query = query.substr(0, query.find('#'));
        }
        path = path.substr(0, end);
    }
    // "http://host" has no path: the host is not a file name.
    if (const auto scheme = path.find("://"); scheme != std::string_view::npos) {
        const auto slash = path.find('/', scheme + 3);
        if (slash == std::string_view::npos) return "";
        path = path.substr(slash);
    }
    if (path.empty() || path.back() == '/') return "";
    std::string name(path.substr(path.rfind('/') + 1));
    if (name == "." || name == ".." || name == "/") return "";
    if (query.empty()) return name;
    // The same picture published again under a new query ("?v=2") is another file: the
    // query's digest goes between the name and its extension, which stays for the decoder.
    const std::string tag = "_" + md5Hex(query).substr(0, 16);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

std::string CHeadImageCache::filePath() const {
    std::lock_guard lock(m_filePathMutex);
    return _filePath;
}

void CHeadImageCache::setFilePath(std::string filePath) {
    std::lock_guard lock(m_filePathMutex);
    _filePath = std::move(filePath);
}
