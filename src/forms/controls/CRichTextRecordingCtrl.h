#pragma once
// Stand-in controls for the type codes whose own controls are not built yet: each has the
// base its kind has, shows its title and value, and keeps a list of the operations the page
// sent to it, so that the page's services can be driven and observed. The controls of those
// codes replace them in place, class by class.

#include <mutex>
#include <string>
#include <vector>

#include "CRichTextFullScreenCtrl.h"
#include "CRichTextUnitCtrl.h"
#include "UILabel.h"
#include "ZBarReaderViewController.h"

template <class Base>
class CRichTextRecordingCtrl : public Base {
public:
    using Base::Base;

    void SetText(const std::optional<std::string>& text, int type) override {
        record("SetText");
        Base::SetText(text, type);
    }
    void ResignFirstResponder() override { record("ResignFirstResponder"); }
    void CancelRequest() override { record("CancelRequest"); }
    void Reload() override { record("Reload"); }
    void ReloadDynamicData() override { record("ReloadDynamicData"); }
    void CancelLoadDynamicData() override { record("CancelLoadDynamicData"); }
    void ReloadStaticData() override { record("ReloadStaticData"); }

    // The operations received, in order.
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_callsMutex);
        return m_calls;
    }

protected:
    void record(std::string call) {
        std::lock_guard lock(m_callsMutex);
        m_calls.push_back(std::move(call));
    }

private:
    mutable std::mutex m_callsMutex;
    std::vector<std::string> m_calls;
};

// A single-value stand-in: one 40-point row, the title beside the value.
class CRichTextRecordingUnitCtrl : public CRichTextRecordingCtrl<CRichTextUnitCtrl> {
public:
    static constexpr CGFloat kRowHeight = 40;

    CRichTextRecordingUnitCtrl(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                               std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
        : CRichTextRecordingCtrl<CRichTextUnitCtrl>(
              CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kRowHeight),
              std::move(attribute), std::move(ctrldelegate)) {
        const CGRect content = CreateTitleWithType(kTitleBeside);
        setContentFrame(content);
        m_valueLabel = std::make_shared<UILabel>(content);
        m_valueLabel->setBackgroundColor(UIColor::clearColor());
        m_valueLabel->setText(GetText(0));
        addSubview(m_valueLabel);
    }
    void SetText(const std::optional<std::string>& text, int type) override {
        CRichTextRecordingCtrl<CRichTextUnitCtrl>::SetText(text, type);
        m_valueLabel->setText(GetText(0));
    }
    const std::shared_ptr<UILabel>& valueLabel() const { return m_valueLabel; }

private:
    std::shared_ptr<UILabel> m_valueLabel;
};

// A full-screen stand-in: keeps the frame it is given and records the keyboard it is handed.
class CRichTextRecordingFullScreenCtrl : public CRichTextRecordingCtrl<CRichTextFullScreenCtrl> {
public:
    using CRichTextRecordingCtrl<CRichTextFullScreenCtrl>::CRichTextRecordingCtrl;
    void KeyBoardWillShow(CGFloat /*height*/, const Notification& /*noti*/) override {
        record("KeyBoardWillShow");
    }
    void KeyBoardWillHide(CGFloat /*height*/, const Notification& /*noti*/) override {
        record("KeyBoardWillHide");
    }
};

// The reader's answers, recorded by the stand-ins that take decoded barcodes.
class CRichTextRecordingReaderDelegate : public ZBarReaderDelegate {
public:
    void imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& /*reader*/,
                                                    const std::vector<ZBarSymbol>& symbols,
                                                    CGImageRef /*image*/) override {
        std::lock_guard lock(m_readMutex);
        for (const auto& symbol : symbols) m_read.push_back(symbol.data);
    }
    std::vector<std::string> readCodes() const {
        std::lock_guard lock(m_readMutex);
        return m_read;
    }

private:
    mutable std::mutex m_readMutex;
    std::vector<std::string> m_read;
};
