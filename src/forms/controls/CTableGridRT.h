#pragma once
// The stand-in control of a table grid: the base of its kind, and a record of what the page asked
// of it.

#include "CPickerPanelViewController.h"
#include "CRichTextRecordingCtrl.h"

class CTableGridRT : public CRichTextRecordingFullScreenCtrl {
public:
    using CRichTextRecordingFullScreenCtrl::CRichTextRecordingFullScreenCtrl;
    std::string className() const override { return "CTableGridRT"; }

    // What gives the choices of the current drop-down cell.
    std::weak_ptr<CPickerPanelViewDataSource> currentPickerPanDataSourceDelegate() const {
        return m_cellSource;
    }
    void setCurrentPickerPanDataSourceDelegate(std::weak_ptr<CPickerPanelViewDataSource> source) {
        m_cellSource = std::move(source);
    }

private:
    std::weak_ptr<CPickerPanelViewDataSource> m_cellSource;
};
