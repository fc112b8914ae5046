#pragma once
// One row of the unfinished downloads, 63 points high: the title (by what the file is), the
// file name, a progress bar with its percentage, the total size and a state icon; the
// activity indicator runs while the download runs. It hears its download's progress.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CCustomBaseTableViewCell.h"
#include "CDownloadOperationItem.h"
#include "CMessageInstanceObj.h"
#include "UIActivityIndicatorView.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIProgressView.h"

class CDownloadingTableViewCell : public CCustomBaseTableViewCell,
                                  public CDownloadOperationDelegate {
public:
    static constexpr double kRowHeight = 63;

    // "%0.1fMB" from 1048576 bytes on, else "%0.1fKB".
    static std::string sizeText(int64_t bytes);
    // "%0.1f%%" of the fraction, at most 100.0.
    static std::string percentText(double fraction);
    // The title of an unfinished row by target type.
    static std::string titleForTarget(int32_t targetType, const std::string& title);
    // The last path component of an address.
    static std::string fileNameOfURL(const std::string& url);
    // The six state images, for states 0 to 5.
    static std::vector<std::shared_ptr<UIImage>> statusImages();

    explicit CDownloadingTableViewCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CDownloadingTableViewCell"; }

    // Fills the row from a download: sizes from m_nSender (total) and m_nReceiver (written).
    void ExchangeDownloadStatusFromMessageInstance(const CMessageInstanceObj& mi);
    // Schedules SetDownLoadStatus on the main thread.
    void ExchangeDownloadIconStatus(uint32_t state);
    void SetDownLoadStatus(uint32_t state);
    // Any thread: applied on the main queue.
    void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& item) override;
    // Main thread: the progress of the item.
    void applyPercent(int64_t total, int64_t written);
    void AddImageButtonTarget(std::weak_ptr<Object> target, std::string action) {
        m_target = std::move(target);
        m_action = std::move(action);
    }

    const std::shared_ptr<UILabel>& m_title() const { return _title; }
    const std::shared_ptr<UILabel>& m_text() const { return _text; }
    const std::shared_ptr<UIActivityIndicatorView>& m_idicator() const { return _idicator; }
    const std::shared_ptr<UIProgressView>& m_progress() const { return _progress; }
    const std::shared_ptr<UILabel>& m_percent() const { return _percent; }
    const std::shared_ptr<UILabel>& m_filesize() const { return _filesize; }
    const std::shared_ptr<UIImageView>& m_img() const { return _img; }
    void setM_arStatusimg(std::vector<std::shared_ptr<UIImage>> images) {
        _arStatusimg = std::move(images);
    }
    uint32_t m_nStatus() const { return _nStatus; }
    const std::string& m_szContent() const { return _szContent; }
    int32_t m_nEnterprisenumber() const { return _nEnterprisenumber; }
    const std::string& m_extendid() const { return _extendid; }

private:
    std::shared_ptr<UILabel> _title;
    std::shared_ptr<UILabel> _text;
    std::shared_ptr<UIActivityIndicatorView> _idicator;
    std::shared_ptr<UIProgressView> _progress;
    std::shared_ptr<UILabel> _percent;
    std::shared_ptr<UILabel> _filesize;
    std::shared_ptr<UIImageView> _img;
    std::vector<std::shared_ptr<UIImage>> _arStatusimg;
    uint32_t _nStatus = 2;
    std::string _szContent;
    int32_t _nEnterprisenumber = 0;
    std::weak_ptr<Object> m_target;
    std::string m_action;
    std::string _extendid;
};
