#pragma once
// A page of the photo browser: the zoomable photo with its remark, a dark strip of white
// text over the bottom of the photo. The remark sits remarkOffset points above the page's
// bottom: 55 (just above the toolbar), 0 (at the bottom edge) or below the edge (hidden
// while a board is open); it is absent while the remark is empty.
//
// The remark is edited in place: the strip rises above the keyboard, Done saves and a tap
// anywhere on the photo restores the old text.

#include <functional>
#include <memory>
#include <string>

#include "CImageBrowserViewCell.h"
#include "CPhotoBrowserViewCellInfo.h"
#include "GrowingTextView.h"
#include "NotificationCenter.h"

class CPhotoBrowserViewCell;

class CPhotoBrowserViewCellDelegate {
public:
    virtual ~CPhotoBrowserViewCellDelegate() = default;
    virtual void photoBrowserViewCellStartEditRemark(CPhotoBrowserViewCell& cell) = 0;
    // The editor closed, saved or not.
    virtual void photoBrowserViewCellEndEditRemark(CPhotoBrowserViewCell& cell) = 0;
    virtual void photoBrowserViewCellRemarkChange(CPhotoBrowserViewCell& cell) = 0;
};

class CPhotoBrowserViewCell : public CImageBrowserViewCell {
public:
    static constexpr double kRemarkDuration = 0.25;
    static constexpr CGFloat kShownOffset = 55;
    static constexpr CGFloat kRemarkHeight = 20;
    static constexpr double kStripAlpha = 0.5;

    explicit CPhotoBrowserViewCell(CGRect frame = CGRect{});
    ~CPhotoBrowserViewCell() override;

    std::string className() const override { return "CPhotoBrowserViewCell"; }

    CGFloat remarkOffset() const { return m_remarkOffset; }
    // Places the remark o points above the page's bottom; the strip reaches down to the
    // bottom.
    void setRemarkOffset(CGFloat offset);
    const std::string& remark() const { return m_remark; }
    // Shows the text; a non-empty remark adds the strip, an empty one removes it.
    void setRemark(const std::string& remark);
    std::weak_ptr<CPhotoBrowserViewCellDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CPhotoBrowserViewCellDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<GrowingTextView>& remarkView() const { return m_remarkView; }
    const std::shared_ptr<UIView>& remarkBgView() const { return m_remarkBgView; }
    const std::shared_ptr<UIView>& tapBgView() const { return m_tapBgView; }
    const std::string& oldRemark() const { return m_oldRemark; }

    void updateWithCellInfo(const std::shared_ptr<CImageBrowserViewCellInfo>& info);
    void prepareForReuse() override;
    void layoutSubviews() override;

    // Slides the remark to 55 (shown) or below the bottom edge over 0.25 s.
    void setRemarkShowState(bool show);
    void addRemarkView();
    void addRemarkViewWithDuration(double duration, unsigned options,
                                   std::function<void(bool)> completion);
    void removeRemarkView();
    void removeRemarkViewWithDuration(double duration, unsigned options,
                                      std::function<void(bool)> completion);

    // Editing in place.
    void editRemark();
    void startEditRemark();
    void endEditRemark();
    void tapBgViewTrigger();
    void cancelEdit();
    void saveEdit();
    bool isEditingRemark() const { return m_editing; }

    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    // The text view's callbacks.
    bool remarkViewShouldReturn();
    void remarkViewDidChangeHeight(CGFloat height);

private:
    class Relay;
    void moveRemarkTop(CGFloat top, const Notification& notification);

    CGFloat m_remarkOffset = 0;
    std::string m_remark;
    std::weak_ptr<CPhotoBrowserViewCellDelegate> m_delegate;
    std::shared_ptr<GrowingTextView> m_remarkView;
    std::shared_ptr<UIView> m_remarkBgView;
    std::shared_ptr<UIView> m_tapBgView;
    std::string m_oldRemark;
    std::shared_ptr<Relay> m_relay;
    bool m_editing = false;
};
