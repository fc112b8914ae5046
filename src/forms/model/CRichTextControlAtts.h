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

#include "CPositioningHelper.h"
#include "CQueueDictionary.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "CSMSRTAtt.h"
#include "CSelectListKV.h"
#include "CStaticTextRTAtt.h"
#include "Geometry.h"
#include "Value.h"

// A dictionary from number to number, in insertion order.
using RTNumberMap = std::vector<std::pair<int, int>>;
using RTTextList = std::vector<std::string>;

// Declares the class operations every attribute class has.
#define OBRIN_RT_ATT_CLASS(Class)                               \
    std::shared_ptr<CRichTextCtrlAtt> create() const override { \
        return std::make_shared<Class>();                       \
    }                                                           \
    std::string className() const override {                    \
        return #Class;                                          \
    }

// ---- Records that travel with attributes -----------------------------------------------------

// One entry of a drop-down.
class CDropDownListKv : public Object {
public:
    static std::shared_ptr<CDropDownListKv> initWithKey(std::optional<std::string> key,
                                                        std::optional<std::string> value) {
        auto entry = std::make_shared<CDropDownListKv>();
        entry->setM_szKey(std::move(key));
        entry->setM_szValue(std::move(value));
        return entry;
    }
    std::string className() const override { return "CDropDownListKv"; }

    OBRIN_RT_FIELD(std::optional<std::string>, m_szKey, setM_szKey)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szValue, setM_szValue)
};
using CDropDownList = std::vector<std::shared_ptr<CDropDownListKv>>;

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

class CEditRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CEditRTAtt)
    OBRIN_RT_FIELD(int, m_nMaxlength, setM_nMaxlength, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFoucus, setM_szFoucus)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szNumtype, setM_szNumtype)
};

class CEditAreaRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CEditAreaRTAtt)
    OBRIN_RT_FIELD(int, m_nMaxlength, setM_nMaxlength, 0)
};

class CComboBoxRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CComboBoxRTAtt)

    // The drop-down's options (guarded: data-source fills may run off the main thread).
    CDropDownList m_arDropdownlist() const {
        std::lock_guard lock(valueMutex());
        return m_dropdown;
    }
    void setM_arDropdownlist(CDropDownList list) {
        std::lock_guard lock(valueMutex());
        m_dropdown = std::move(list);
    }

    OBRIN_RT_FIELD(RTNumberMap, m_dicKvoptype, setM_dicKvoptype)
    OBRIN_RT_FIELD(CDropDownList, m_arOrigdropdownlist, setM_arOrigdropdownlist)
    OBRIN_RT_FIELD(int, m_nSelectedindex, setM_nSelectedindex, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_bk, setM_bk)
    OBRIN_RT_FIELD(std::optional<std::string>, m_kn, setM_kn)

private:
    CDropDownList m_dropdown;
};

// Check group (4) and radio group (5).
class CSelectGroupRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CSelectGroupRTAtt)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CSelectListKV>>, m_arSlkv, setM_arSlkv)
};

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

// The kinds of CDateTimerRTAtt::m_nDatetimertype.
enum DateTimerType : int {
    kDateTimerDate = 1,
    kDateTimerTime = 2,
    kDateTimerDateTime = 3,
};

class CDateTimerRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CDateTimerRTAtt)
    OBRIN_RT_FIELD(int, m_nDatetimertype, setM_nDatetimertype, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFormat, setM_szFormat)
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

class CBarCodeRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CBarCodeRTAtt)
    OBRIN_RT_FIELD(int, m_codeType, setM_codeType, 0)
    OBRIN_RT_FIELD(int, m_barCodeMode, setM_barCodeMode, 0)
};

// Dial (27) and bluetooth print (26).
class CDialRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CDialRTAtt)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szPhoneNumber, setM_szPhoneNumber)
};

class CCascadeSelectorRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CCascadeSelectorRTAtt)
    OBRIN_RT_FIELD(std::optional<std::string>, szTitleColName, setSzTitleColName)
    OBRIN_RT_FIELD(std::optional<std::string>, szIdColName, setSzIdColName)
    OBRIN_RT_FIELD(std::optional<std::string>, szParentidColName, setSzParentidColName)
    OBRIN_RT_FIELD(int, contentDisplayType, setContentDisplayType, 0)
    OBRIN_RT_FIELD(int, contentOperateType, setContentOperateType, 0)
    OBRIN_RT_FIELD(int, dataSourceType, setDataSourceType, 0)
    OBRIN_RT_FIELD(bool, dataChangeable, setDataChangeable, false)
    OBRIN_RT_FIELD(RTNumberMap, dicKVType, setDicKVType)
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
};

// The base of the multi-level controls.
class CMultipleLayerRTAtt : public CRichTextFullScreenCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CMultipleLayerRTAtt)
    OBRIN_RT_FIELD(int, m_type, setM_type, 0)
};

class CMultipleGroupRTAtt : public CMultipleLayerRTAtt {
public:
    OBRIN_RT_ATT_CLASS(CMultipleGroupRTAtt)
    OBRIN_RT_FIELD(std::shared_ptr<CQueueDictionary>, m_qdTree, setM_qdTree)
};

class CMultipleFilterRTAtt : public CMultipleLayerRTAtt {
public:
    OBRIN_RT_ATT_CLASS(CMultipleFilterRTAtt)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitlecol, setM_szTitlecol)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szSubidcol, setM_szSubidcol)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szParentidcol, setM_szParentidcol)
    OBRIN_RT_FIELD(std::shared_ptr<CStaticTextRTAtt>, m_linkatt, setM_linkatt)
};

// The data-bound full-screen controls, each in a header of its own.
#include "CFoldListRTAtt.h"
#include "CListRTAtt.h"
#include "CTableGridRTAtt.h"
