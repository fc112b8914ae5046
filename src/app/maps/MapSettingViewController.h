/*
 * Declares the settings table controller, whose row count, cell, height and selection overrides of
 * CTableViewBaseViewController make up the whole screen. kImportViewId is the id the selection
 * switches to, and it equals ImportOfflineMapViewController's kViewId.
 */
#pragma once
// The map settings (view id 570000): one entry, "导入离线地图", leading to the offline map
// import (580000).

#include <memory>
#include <string>

#include "CTableViewBaseViewController.h"

class MapSettingViewController : public CTableViewBaseViewController {
public:
    static constexpr int32_t kViewId = 570000;
    static constexpr int32_t kImportViewId = 580000;
    static constexpr const char* kImportTitle = "导入离线地图";

    MapSettingViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "MapSettingViewController"; }

    void viewDidLoad() override;

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
};
