#pragma once
// The table row of a list without template: the row's titles as pairs of a left and a right
// text that wrap onto as many lines as they need, an optional head image with a download
// spinner, and by the list's row kind a tick box (check rows), an entry field (entry rows) or
// a disclosure mark (click rows). The class-level height follows the same rules without
// building a cell, so that the table can size its rows before it asks for them.
//
// A cell keeps the number of title labels it was built with; the list reuses a cell only for
// rows of the same kind, which carry as many titles. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CListRTCellDelegate.h"
#include "CSelector.h"
#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UITableViewCell.h"
#include "UITextField.h"

class CListRTCell : public UITableViewCell, public UITextFieldDelegate {
public:
    // Row kinds of the list.
    static constexpr int kCheckRow = 0;
    static constexpr int kEntryRow = 1;
    static constexpr int kClickRow = 2;
    static constexpr CGFloat kMinHeight = 44;
    static constexpr CGFloat kHeadImageSide = 36;
    static constexpr CGFloat kEntryHeight = 30;
    static constexpr uint32_t kDetailColor = 0x72767D;

    // A new cell, laid out with its titles.
    static std::shared_ptr<CListRTCell> initWithReuseIdentifier(
        const std::string& reuseIdentifier, int type, std::shared_ptr<UIImage> headImage,
        const std::vector<std::string>& titles, float segmentRate);
    CListRTCell(const std::string& reuseIdentifier, int type, bool withHeadImage, size_t titles,
                float segmentRate);
    std::string className() const override { return "CListRTCell"; }

    // Shows the titles and the head image and lays the cell out.
    void updateContentWithType(int type, std::shared_ptr<UIImage> headImage,
                               const std::vector<std::string>& titles, float segmentRate);
    // The height of a row of the kind with a head image of that size in a cell that wide.
    static CGFloat cellHeightWithType(int type, CGSize headImageSize, CGFloat cellWidth,
                                      const std::vector<std::string>& titles, float segmentRate);

    // The laid-out height of the content.
    CGFloat contentHeight() const { return m_contentHeight; }

    bool selectorStatus() const;
    void setSelectorStatus(bool selected) { setSelectorStatus(selected, false); }
    void setSelectorStatus(bool selected, bool animated);
    // YES makes the spinner on first use in the head image and starts it; NO stops it.
    void setIsDownloadingImage(bool downloading);

    std::weak_ptr<CListRTCellDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CListRTCellDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<UITextField>& textField() const { return m_textField; }
    const std::shared_ptr<UIImageView>& headImageView() const { return m_headImageView; }
    const std::string& imagePath() const { return m_imagePath; }
    void setImagePath(std::string path) { m_imagePath = std::move(path); }
    const std::shared_ptr<CSelector>& selector() const { return m_selector; }
    const std::vector<std::shared_ptr<UILabel>>& arTitleLabels() const { return m_titleLabels; }
    CGFloat titleAreaW() const { return m_titleAreaW; }
    const std::shared_ptr<UIActivityIndicatorView>& activityView() const { return m_activityView; }

    // The entry field's delegate.
    bool textFieldShouldReturn(UITextField& field) override;
    void textFieldDidBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    void textFieldValueChanged();

private:
    std::weak_ptr<CListRTCellDelegate> m_delegate;
    std::shared_ptr<UITextField> m_textField;
    std::shared_ptr<UIImageView> m_headImageView;
    std::string m_imagePath;
    std::shared_ptr<CSelector> m_selector;
    std::vector<std::shared_ptr<UILabel>> m_titleLabels;
    CGFloat m_titleAreaW = 0;
    CGFloat m_titleX = 0;
    std::shared_ptr<UIActivityIndicatorView> m_activityView;
    CGFloat m_contentHeight = 0;
};
