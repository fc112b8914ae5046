#pragma once
// A head image read from a file that remembers the file. The head-image queues keep these in
// their memory caches, keyed by the image's URL.
#include <memory>
#include <mutex>
#include <string>

#include "UIImage.h"

class CHeadImageCache : public UIImage {
public:
    CHeadImageCache(const UIImage& image, std::string filePath);

    // The image of a PNG or JPEG file; null when the file is missing or not a readable image.
    static std::shared_ptr<CHeadImageCache> initWithContentsOfFile(const std::string& path);

    // The name a URL's image is kept under in a folder: the last component of the URL's path
    // (the fragment left out). A URL with a query names another file than the same path
    // without it: "p.png?v=2" is kept as "p_<16 hex digits of the query's MD5>.png". Empty
    // when the URL names no file there ("", ".", "..").
    static std::string fileNameOfURL(const std::string& url);

    std::string filePath() const;
    void setFilePath(std::string filePath);

    std::string className() const override { return "CHeadImageCache"; }

private:
    mutable std::mutex m_filePathMutex;
    std::string _filePath;
};
