// The runtime class of every type code, registered with the type registry of the form model.

#include <mutex>

#include "CBarCodeRT.h"
#include "CButtonRT.h"
#include "CCascadeSelectorRT.h"
#include "CComboBoxRT.h"
#include "CDateTimerRT.h"
#include "CDialRT.h"
#include "CDownloadRT.h"
#include "CEditAreaRT.h"
#include "CEditRT.h"
#include "CFoldListRT.h"
#include "CImageRT.h"
#include "CListRT.h"
#include "CMultipleFilterRT.h"
#include "CMultipleGroupRT.h"
#include "CPanelRT.h"
#include "CPositionRT.h"
#include "CRecordRT.h"
#include "CRichText.h"
#include "CSMSRT.h"
#include "CSelectGroupRT.h"
#include "CStaticTextRT.h"
#include "CStatisticsRT.h"
#include "CTabRT.h"
#include "CTableChartRT.h"
#include "CTableGridRT.h"
#include "CTakePhotoRT.h"
#include "CViewRT.h"

namespace {

// Binds a class name to a factory for T. The factory builds through create, so each new control is
// registered in its attribute before anyone receives it, and hands the page over as a weak control
// delegate, so a control never keeps its page alive.
template <class T>
void richTextRegister(const char* name) {
    CRichTextCtrlTypes::registerRuntimeClass(
        name,
        [](const CGRect& frame, const std::shared_ptr<CRichTextCtrlAtt>& attribute,
           const std::shared_ptr<CRichText>& page) -> std::shared_ptr<CRichTextRuntimeCtrl> {
            // The result is returned as the registry's CRichTextRuntimeCtrl interface; the
            // concrete T stays hidden from callers.
            return CRichTextCtrl::create<T>(frame, attribute,
                                            std::weak_ptr<CRichTextCtrlDelegate>(page));
        });
}

}  // namespace

// call_once makes any further call, concurrent ones included, a no-op, so each name is registered
// once.
void CRichText::registerRuntimeClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Each key is the class name spelled exactly; a misspelled key would register the class
        // under that misspelling.
        richTextRegister<CViewRT>("CViewRT");
        richTextRegister<CPanelRT>("CPanelRT");
        richTextRegister<CStaticTextRT>("CStaticTextRT");
        richTextRegister<CStatisticsRT>("CStatisticsRT");
        richTextRegister<CButtonRT>("CButtonRT");
        richTextRegister<CTabRT>("CTabRT");
        richTextRegister<CEditRT>("CEditRT");
        richTextRegister<CEditAreaRT>("CEditAreaRT");
        richTextRegister<CComboBoxRT>("CComboBoxRT");
        richTextRegister<CSelectGroupRT>("CSelectGroupRT");
        richTextRegister<CDownloadRT>("CDownloadRT");
        richTextRegister<CImageRT>("CImageRT");
        richTextRegister<CDateTimerRT>("CDateTimerRT");
        richTextRegister<CTakePhotoRT>("CTakePhotoRT");
        richTextRegister<CPositionRT>("CPositionRT");
        richTextRegister<CRecordRT>("CRecordRT");
        richTextRegister<CBarCodeRT>("CBarCodeRT");
        richTextRegister<CDialRT>("CDialRT");
        richTextRegister<CSMSRT>("CSMSRT");
        richTextRegister<CCascadeSelectorRT>("CCascadeSelectorRT");
        richTextRegister<CListRT>("CListRT");
        richTextRegister<CTableGridRT>("CTableGridRT");
        richTextRegister<CFoldListRT>("CFoldListRT");
        richTextRegister<CTableChartRT>("CTableChartRT");
        richTextRegister<CMultipleGroupRT>("CMultipleGroupRT");
        richTextRegister<CMultipleFilterRT>("CMultipleFilterRT");
    });
}
