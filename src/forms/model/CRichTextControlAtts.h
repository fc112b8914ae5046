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
#include "CTakePhotoRTAtt.h"
#include "Geometry.h"
#include "Value.h"

// ---- Records that travel with attributes -----------------------------------------------------

class CTableChartRTStatSortAtt : public Object {
public:
    std::string className() const override { return "CTableChartRTStatSortAtt"; }

    OBRIN_RT_FIELD(int, m_nID, setM_nID, 0)
    OBRIN_RT_FIELD(Dictionary, m_dicParam, setM_dicParam)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
};

class CTableChartRTSubChartAtt : public Object {
public:
    std::string className() const override { return "CTableChartRTSubChartAtt"; }

    OBRIN_RT_FIELD(int, m_nID, setM_nID, 0)
    OBRIN_RT_FIELD(int, m_type, setM_type, 0)
    OBRIN_RT_FIELD(std::shared_ptr<CStaticTextRTAtt>, m_linkatt, setM_linkatt)
    OBRIN_RT_FIELD(std::shared_ptr<CQueueDictionary>, m_qdCol, setM_qdCol)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
};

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

class CTableChartRTAtt : public CRichTextFullScreenCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CTableChartRTAtt)
    OBRIN_RT_FIELD(int, m_nDefaultgraph, setM_nDefaultgraph, 0)
    OBRIN_RT_FIELD(int, m_nDefaultstatistics, setM_nDefaultstatistics, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szShowtip, setM_szShowtip)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szSeries, setM_szSeries)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CTableChartRTSubChartAtt>>, m_arSubchart,
                   setM_arSubchart)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CTableChartRTStatSortAtt>>, m_arStatisticssort,
                   setM_arStatisticssort)
};

// The data-bound full-screen controls, each in a header of its own.
#include "CFoldListRTAtt.h"
#include "CListRTAtt.h"
#include "CMultipleLayerRTAtt.h"
#include "CTableGridRTAtt.h"
