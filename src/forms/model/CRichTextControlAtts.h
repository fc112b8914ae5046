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
#include "CDropDownListKv.h"
#include "CEditAreaRTAtt.h"
#include "CEditRTAtt.h"
#include "CPositioningHelper.h"
#include "CQueueDictionary.h"
#include "CRichTextAttClass.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "CSMSRTAtt.h"
#include "CSelectGroupRTAtt.h"
#include "CSelectListKV.h"
#include "CStaticTextRTAtt.h"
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

class CDownloadRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CDownloadRTAtt)
};

class CImageRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CImageRTAtt)
    OBRIN_RT_FIELD(float, m_nWidth, setM_nWidth, 0)
    OBRIN_RT_FIELD(float, m_nHeight, setM_nHeight, 0)
    OBRIN_RT_FIELD(RTTextList, m_arImageUrls, setM_arImageUrls)
    // The folder the form screen keeps the page's images in.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szStorepath, setM_szStorepath)
};

class CTakePhotoRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CTakePhotoRTAtt)

    // "width|height": both integers above 0 set the resolution; anything else leaves it zero.
    void setResolutionWithStr(const std::optional<std::string>& text);

    OBRIN_RT_FIELD(std::optional<std::string>, m_szWatermarkFormat, setM_szWatermarkFormat)
    OBRIN_RT_FIELD(int, takeMode, setTakeMode, 0)
    OBRIN_RT_FIELD(bool, m_bOldVersion, setM_bOldVersion, false)
    OBRIN_RT_FIELD(bool, m_bPositioningEnable, setM_bPositioningEnable, false)
    OBRIN_RT_FIELD(bool, m_bAutoEdit, setM_bAutoEdit, false)
    OBRIN_RT_FIELD(int, m_nPhotoNumLimit, setM_nPhotoNumLimit, 0)
    OBRIN_RT_FIELD(CGSize, resolution, setResolution)
    // The chosen photo's resolution, file size and file name.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTakephotoresolution, setM_szTakephotoresolution)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFilesize, setM_szFilesize)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFilename, setM_szFilename)
};

class CPositionRTAtt : public CRichTextCtrlAtt, public CPositioningHelperDelegate {
public:
    OBRIN_RT_ATT_CLASS(CPositionRTAtt)

    // Asks the positioning helper for the device's coordinate, which arrives in m_nLatitude
    // and m_nLongitude; a page locates so even for a position control it does not show.
    void BeginLocation();
    // Withdraws that request.
    void EndLocation();
    // Withdraws a pending address look-up of the attribute.
    void EndGetAddress();
    void positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord, const Value& userInfo,
                                      const NSErrorPtr& error) override;
    OBRIN_RT_FIELD(int, m_positionmode, setM_positionmode, 0)
    // The key under which the address goes into the sheet.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szAk, setM_szAk)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szAddress, setM_szAddress)
    OBRIN_RT_FIELD(float, m_nLatitude, setM_nLatitude, 0)
    OBRIN_RT_FIELD(float, m_nLongitude, setM_nLongitude, 0)
};

class CRecordRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CRecordRTAtt)
    OBRIN_RT_FIELD(double, m_nRecordforduration, setM_nRecordforduration, 0)
    // 1 when the attribute has a value text.
    OBRIN_RT_FIELD(unsigned, mode, setMode, 0)
    // While a recording runs the sheet may not be sent.
    OBRIN_RT_FIELD(bool, m_isRecording, setM_isRecording, false)
};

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
    // The rows of the chart's data source; set on the main thread with the chart's reload.
    OBRIN_RT_FIELD(std::shared_ptr<CDataSourceMessageOutputObj>, m_datasource, setM_datasource)
};

// The data-bound full-screen controls, each in a header of its own.
#include "CFoldListRTAtt.h"
#include "CListRTAtt.h"
#include "CMultipleLayerRTAtt.h"
#include "CTableGridRTAtt.h"
