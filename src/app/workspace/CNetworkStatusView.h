#pragma once
// The part of the network status bar for one transfer type: a head image, then the number in
// progress (kind 0), the number failed (kind 1) and, once nothing is in progress, the result
// text (kind 2: "上传完成", or "2个上传失败!"). It grows and shrinks with its labels and tells
// its delegate its new width. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

class CNetworkStatusView;

class CNetworkStatusViewDelegate {
public:
    virtual ~CNetworkStatusViewDelegate() = default;
    virtual void networkStatusViewWidthChangeTo(CNetworkStatusView& /*view*/, CGFloat /*width*/) {}
};

class CNetworkStatusView : public UIView {
public:
    static constexpr int kItemNormal = 0;
    static constexpr int kItemFail = 1;
    static constexpr int kItemResult = 2;
    static constexpr uint32_t kNormalColor = 0x4A99D3;
    static constexpr uint32_t kFailColor = 0xF28779;
    static constexpr double kFadeDuration = 0.25;

    explicit CNetworkStatusView(CGRect frame = CGRect{});
    std::string className() const override { return "CNetworkStatusView"; }

    // "上传" for uploads, "下载" for downloads.
    static std::string typeWord(int type);

    int type() const { return m_type; }
    void setType(int type);
    int numberOfNormal() const { return m_numberOfNormal; }
    int numberOfFail() const { return m_numberOfFail; }
    void setNumberOfNormal(int number);
    void setNumberOfFail(int number);
    // Both numbers; with nothing in progress the failed count gives way to the result text.
    void updateNumberOfNormal(int numberOfNormal, int numberOfFail);
    // A number not 0 shows (or updates) the label of the kind; 0 removes it.
    void setNumber(int number, int kind);
    std::shared_ptr<UILabel> itemViewForType(int kind) const;
    void updateLabel(UILabel& label, int kind) const;
    CGFloat startXForItemOfType(int kind) const;
    void updateHeadImage();

    const std::shared_ptr<UIImageView>& headImageView() const { return m_headImageView; }
    const std::weak_ptr<CNetworkStatusViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CNetworkStatusViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

private:
    std::shared_ptr<UILabel> makeLabel(int kind);
    void removeItem(int kind);
    void relayout();

    std::shared_ptr<UIImageView> m_headImageView;
    std::map<int, std::shared_ptr<UILabel>> dicStatusItemViews;
    std::weak_ptr<CNetworkStatusViewDelegate> m_delegate;
    int m_type = 0;
    int m_numberOfNormal = 0;
    int m_numberOfFail = 0;
};
