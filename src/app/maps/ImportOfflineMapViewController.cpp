/*
 * Shows the import instructions below the navigation bar. The right bar button asks an offline map
 * object to scan the documents, and its state callbacks then drive the screen. The start of an
 * import shows the progress panel, an invalid package or an empty scan shows an alert, and the end
 * of an import hides the panel and reports completion. The controller becomes the map object's
 * delegate again on each tap and gives that role up when an import ends.
 */
#include "ImportOfflineMapViewController.h"

#include "CAlertView.h"
#include "CCustomNavigationBar.h"
#include "UIColor.h"
#include "UIFont.h"

ImportOfflineMapViewController::ImportOfflineMapViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

std::string ImportOfflineMapViewController::instructions() {
    return "1、把离线地图包（.obmap 文件）复制到程序的文档目录下。\n"
           "2、通过iTunes把离线地图压缩包导入程序的目录下。\n"
           "3、点击右上方的“导入”按钮，导入离线地图。";
}

void ImportOfflineMapViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("导入离线地图"), "返回", "导入");
    view()->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    view()->setOpaque(true);
    const CGFloat barBottom = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    const CGFloat barHeight = navBar() ? navBar()->frame().size.height : 0;
    // The text starts 20 points below the bar and leaves 20 points at the bottom; for example, a
    // 480-high view with a 44-high bar gives a height of 480 - 44 - 40 = 396.
    m_textView = std::make_shared<UITextView>(
        CGRectMake(20, barBottom + 20, 280, view()->bounds().size.height - barHeight - 40));
    m_textView->setBackgroundColor(UIColor::clearColor());
    m_textView->setFont(UIFont::systemFontOfSize(17));
    m_textView->setEditable(false);
    m_textView->setText(instructions());
    view()->addSubview(m_textView);
}

void ImportOfflineMapViewController::barLeftBtnClick(Object*) {
    if (auto parent = superViewController()) parent->switchViewPrev(prevVclID(), nullptr);
}

void ImportOfflineMapViewController::barRightBtnClick(Object*) {
    // The map object is made once and reused; the delegate is set again on each tap because the
    // end of an import clears it.
    if (!m_offlineMap) m_offlineMap = MapOfflineMap::create();
    m_offlineMap->setDelegate(std::static_pointer_cast<ImportOfflineMapViewController>(self()));
    // A scan that cannot read the documents finds no package either: the person is told where
    // the packages go rather than left with a tap that does nothing.
    if (!m_offlineMap->scan(true)) UIAlertViewExtend::showInfoMsg(kNoPackage);
}

void ImportOfflineMapViewController::onGetOfflineMapState(int type, int value) {
    switch (type) {
        case kMapOfflineImportBegins:
            // The start value is kept as the package count, which decides how many times the panel
            // is hidden at the end.
            _nPackcount = value;
            beginProgressViewPanel(kImportingText);
            break;
        case kMapOfflineInvalidPackage:
            UIAlertViewExtend::showInfoMsg(kInvalidPackage);
            break;
        case kMapOfflineImportEnds:
            if (m_offlineMap) m_offlineMap->setDelegate({});
            // The panel is hidden once for each counted package, and the done alert appears only
            // when the start reported at least one package. The count is then reset, so a repeated
            // end hides nothing.
            if (_nPackcount > 0) {
                for (int32_t i = 0; i < _nPackcount; ++i) {
                    endProgressViewPanel();
                    ++m_progressHides;
                }
                UIAlertViewExtend::showInfoMsg(kImportDone);
            }
            _nPackcount = 0;
            break;
        case kMapOfflineScanResult:
            // A scan result of zero or less means no package was found.
            if (value <= 0) UIAlertViewExtend::showInfoMsg(kNoPackage);
            break;
        default:
            break;
    }
}
