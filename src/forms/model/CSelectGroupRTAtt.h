#pragma once
// The attribute of a select group: a check group (type 4) reports the texts of its chosen
// options joined by ",", a radio group (type 5) the text of its chosen option. The options
// and their check marks are the value; they are guarded by the value lock.

#include <memory>
#include <vector>

#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"
#include "CSelectListKV.h"

class CSelectGroupRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CSelectGroupRTAtt)

    using Options = std::vector<std::shared_ptr<CSelectListKV>>;

    const Options& m_arSlkv() const { return m_options; }
    void setM_arSlkv(Options options) { m_options = std::move(options); }

    // The chosen texts (see above); "" for any other type code. The value type is ignored.
    std::string GetText(int type) const override;
    // A check group checks the options the ","-separated parts name (none for ""); a radio
    // group moves its choice to the option of the text (none when it names none).
    void SetText(const std::optional<std::string>& text, int type) override;
    // Does nothing: the options come from the definition only.
    void SetWithDataSource(const Value& /*data*/) {}
    // The base copy with new options of the same key, text and check mark.
    std::shared_ptr<CRichTextCtrlAtt> copyWithZone() const override;

    // The check marks, in option order.
    std::vector<bool> checks() const;
    // Sets the check mark of the option at the index (nothing outside the options).
    void setCheck(size_t index, bool check);

private:
    Options m_options;
};
