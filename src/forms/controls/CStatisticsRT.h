#pragma once
// A statistics text: "name : result" on one row, the result in blue; a name too wide for the
// row is cut so that the result stays whole. The form screen computes the value and stores
// it in the attribute, which passes it on here.

#include <memory>

#include "CStaticTextRT.h"
#include "UILabel.h"

class CStatisticsRT : public CStaticTextRT {
public:
    static constexpr uint32_t kResultColor = 0x4A99D3;
    static constexpr const char* kColon = " : ";

    CStatisticsRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                  std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CStatisticsRT"; }

    void setTitle(const std::string& title, const std::string& result);
    // Shows the attribute's title and shown value, then raises the change event.
    void SetStatisticsRTText(const std::shared_ptr<CStatisticsRTAtt>& attribute,
                             const std::optional<std::string>& text) override;
    void SetText(const std::optional<std::string>& text, int type) override;
    void Reload() override;
    // The name label's text.
    std::string m_szStatisticstext() const;

    const std::shared_ptr<UILabel>& m_resultLable() const { return m_result; }
    const std::shared_ptr<UILabel>& m_colonLable() const { return m_colon; }

private:
    std::shared_ptr<CStatisticsRTAtt> statisticsAtt() const;

    std::shared_ptr<UILabel> m_result;
    std::shared_ptr<UILabel> m_colon;
};
