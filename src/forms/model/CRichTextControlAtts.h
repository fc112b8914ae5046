#pragma once
// The attribute classes of the ordinary form controls, with the fields the form reader fills.
// Their values behave as the base's (SetText/GetText store and answer the value text) and a
// copy holds the base fields; the layers of the controls give them values of their own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CBarCodeRTAtt.h"
#include "CCascadeSelectorRTAtt.h"
#include "CComboBoxRTAtt.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDateTimerRTAtt.h"
#include "CDialRTAtt.h"
#include "CDownloadRTAtt.h"
#include "CDropDownListKv.h"
#include "CEditAreaRTAtt.h"
#include "CEditRTAtt.h"
#include "CImageRTAtt.h"
#include "CPositionRTAtt.h"
#include "CPositioningHelper.h"
#include "CQueueDictionary.h"
#include "CRecordRTAtt.h"
#include "CRichTextAttClass.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "CSMSRTAtt.h"
#include "CSelectGroupRTAtt.h"
#include "CSelectListKV.h"
#include "CStaticTextRTAtt.h"
#include "CTableChartRTAtt.h"
#include "CTakePhotoRTAtt.h"
#include "Geometry.h"
#include "Value.h"

// ---- Records that travel with attributes -----------------------------------------------------

// One entry of a list's item template.
class CListTmpItem : public Object {
public:
    std::string className() const override { return "CListTmpItem"; }

    OBRIN_RT_FIELD(std::optional<std::string>, m_szTkey, setM_szTkey)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szSkey, setM_szSkey)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFc, setM_szFc)
};

// ---- Single-value controls -------------------------------------------------------------------
// The download, image, record, position and take-photo attributes each have a header of their
// own (included above).

// ---- Full-screen controls --------------------------------------------------------------------

// The data-bound full-screen controls, each in a header of its own.
#include "CFoldListRTAtt.h"
#include "CListRTAtt.h"
#include "CMultipleLayerRTAtt.h"
#include "CTableGridRTAtt.h"
