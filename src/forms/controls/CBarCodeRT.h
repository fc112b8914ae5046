#pragma once
// The barcode control of a form page: its caption beside a field that only a scan (or a
// value set from code) fills, and a scan button ("扫一扫") that asks the page for the barcode
// reader. A read fills the field and the value at once; once the reader is gone the "onl"
// event fires. A read without symbols leaves the field and the value as they were.

#include <memory>
#include <string>

#include "CBarCodeRTAtt.h"
#include "CCustomButtonEx.h"
#include "CRichTextUnitCtrl.h"
#include "UITextField.h"
#include "ZBarReaderViewController.h"

class CBarCodeRT : public CRichTextUnitCtrl,
                   public ZBarReaderDelegate,
                   public CCustomButtonExDelegate {
public:
    static constexpr CGFloat kRowHeight = 40;
    static constexpr CGFloat kButtonWidth = 50;
    static constexpr const char* kPlaceholder = "--请扫描--";
    static constexpr const char* kScanTitle = "扫一扫";
    static constexpr uint32_t kScanTitleColor = 0x4F5764;
    static constexpr uint32_t kScanTitleHighlightedColor = 0x4A99D3;

    CBarCodeRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
               std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CBarCodeRT"; }

    const std::shared_ptr<UITextField>& m_barCodeField() const { return m_field; }
    const std::shared_ptr<CCustomButtonEx>& m_button() const { return m_scanButton; }

    void SetText(const std::optional<std::string>& text, int type) override;
    // The scan button's action: asks the page for the reader.
    void scan();

    void imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& reader,
                                                    const std::vector<ZBarSymbol>& symbols,
                                                    CGImageRef image) override;

    // The scan button's layout in a content area of w × h: the image fitted into a square
    // of 3h/5 − 4 centred near the top, the one-line title below it.
    CGRect customButtonExImageContentRect(CCustomButtonEx& button, CGRect contentRect) override;
    CGRect customButtonExTitleContentRect(CCustomButtonEx& button, CGRect contentRect) override;
    std::shared_ptr<UIFont> titleFontInCustomButtonEx(CCustomButtonEx& button) override;

    void didCreate() override;

private:
    std::shared_ptr<UITextField> m_field;
    std::shared_ptr<CCustomButtonEx> m_scanButton;
};
