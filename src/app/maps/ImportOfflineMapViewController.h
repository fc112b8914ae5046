#pragma once
// The offline map import (view id 580000): instructions, and "导入" scanning the documents
// for map packages and importing them with a progress panel and a final alert.

#include <memory>
#include <string>

#include "CViewBaseViewController.h"
#include "MapOffline.h"
#include "UITextView.h"

class ImportOfflineMapViewController : public CViewBaseViewController,
                                       public MapOfflineMapDelegate {
public:
    static constexpr int32_t kViewId = 580000;
    static constexpr const char* kImportingText = "离线地图包导入中，请稍候";
    static constexpr const char* kInvalidPackage = "错误的离线包！";
    static constexpr const char* kImportDone = "离线地图包导入完毕！";
    static constexpr const char* kNoPackage = "请先把离线地图包导入程序目录！";

    ImportOfflineMapViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "ImportOfflineMapViewController"; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;
    void onGetOfflineMapState(int type, int value) override;

    // The three numbered lines shown.
    static std::string instructions();

    int32_t m_nPackcount() const { return _nPackcount; }
    const std::shared_ptr<MapOfflineMap>& offlineMap() const { return m_offlineMap; }
    const std::shared_ptr<UITextView>& textView() const { return m_textView; }
    // How often the end of an import hid the progress panel.
    int progressHides() const { return m_progressHides; }

private:
    std::shared_ptr<MapOfflineMap> m_offlineMap;
    int32_t _nPackcount = 0;
    std::shared_ptr<UITextView> m_textView;
    int m_progressHides = 0;
};
