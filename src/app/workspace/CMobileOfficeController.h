#pragma once
// The form catalogue (view 50000 of the dispatcher): the enterprise's forms in a fold list,
// one section per directory. Directories are grouped into categories written into their names
// as "[" ... "]" pairs; with two or more categories a drop-down in the navigation bar switches
// between them. A directory whose name begins with "<" or ends with ">" is never shown.
// "菜单" offers "更新表单" (download every new or changed form) and "更新目录" (fetch the
// catalogue again); a row opens its form in the affair browser.
//
// Threads: fetching runs on the shared operation queue; the catalogue, the categories and the
// fold list change on the main thread only (the list's rows are what the table reads while it
// draws, so they are never filled from the queue's thread).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CBusinessMessageManager.h"
#include "CDoubleArray.h"
#include "CDropDownButton.h"
#include "CFoldList.h"
#include "CPopupView.h"
#include "CTableViewBaseViewController.h"
#include "UIButton.h"

class CMobileOfficeController : public CTableViewBaseViewController,
                                public CDropdownTipButtonDelegate,
                                public CPopupMenuViewDelegate {
public:
    static constexpr int32_t kViewId = 50000;
    static constexpr const char* kCatalogueTimeout = "事务文件获取超时！";
    static constexpr const char* kFormsDone = "更新表单完成！";
    static constexpr const char* kNoCategory = "无分类";
    static constexpr const char* kTitle = "应用";
    // The progress panel stays up this long after the manager's work ends.
    static constexpr double kProgressReleaseDelay = 0.15;
    static constexpr CGFloat kDropdownWidth = 120;

    // The categories of a directory name, appended to `array` in order (created on the first
    // one found), and the position where the display name starts: text before or between the
    // pairs is dropped ("x[A]y[B]Name" gives A and B and the display name "Name").
    static size_t GetCategoryWithCateStr(const std::string& name,
                                         std::optional<std::vector<std::string>>& array);
    // Whether a directory name is never shown.
    static bool isHiddenDirectoryName(const std::string& name);

    // The categories of a catalogue: names in display order (first met, "无分类" last) and
    // each category's directories (display names, node codes and back-up fields kept) with
    // their forms. A directory in two categories is listed in both; directories without forms
    // and hidden ones are left out.
    struct CategoryTable {
        std::vector<std::string> titles;
        std::map<std::string, std::shared_ptr<CDoubleArray>> directories;
    };
    static CategoryTable ReSetMenuDicWith(const CDoubleArray& catalogue);
    // The index of the current category after a rebuild: the current name's new index while it
    // is present, 0 when it is gone, else the index kept from before (0 when it is beyond the
    // list); nothing without categories.
    static std::optional<size_t> currentIndexAfterRebuild(
        const std::vector<std::string>& titles, const std::optional<std::string>& currentTitle,
        size_t keptIndex);
    // The navigation bar's title for one category, or none when the drop-down shows (two or
    // more); "应用" without categories or for the single "无分类".
    static std::optional<std::string> titleForCategories(const std::vector<std::string>& titles);
    // The progress text while forms are updated.
    static std::string formsProgressText(size_t done, size_t total);

    CMobileOfficeController(CGRect frame, ParamPtr param);
    ~CMobileOfficeController() override;
    std::string className() const override { return "CMobileOfficeController"; }

    const std::shared_ptr<CDoubleArray>& m_da() const { return _da; }
    const std::shared_ptr<CDoubleArray>& m_allDA() const { return _allDA; }
    const std::vector<std::string>& m_menuTitleArray() const { return _menuTitleArray; }
    int32_t m_menuIndex() const { return _menuIndex; }
    const std::optional<std::string>& m_currentMenuTitle() const { return _currentMenuTitle; }
    const std::shared_ptr<CDropdownTipButton>& dropdownButton() const { return _dropdowntipbtn; }
    const std::shared_ptr<CPopupMenuView>& popupMenu() const { return _popupMenu; }
    const std::shared_ptr<CBusinessMessageManager>& m_bm() const { return _bm; }
    std::shared_ptr<CFoldList> foldList() const;

    void viewDidLoad() override;
    void viewControllerWillDestoryAppear() override;
    void barRightBtnClick(Object* sender) override;
    void barLeftBtnClick(Object*) override {}
    void touchProgressViewPanel(CProgressViewPanel& panel) override;
    // The menu's answers: 0 "更新表单", 1 "更新目录".
    void actionSheetDidDismissWithButtonIndex(unsigned index);
    // The drop-down was tapped: the category menu.
    void dropdownTipButtonClick(CDropdownTipButton& button) override;
    // A category was chosen in the menu.
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned index) override;

    // On the shared operation queue.
    void LoadData();
    void RefreshAffairsListOnThread();
    void DownLoadAffairOnThread();
    int32_t ModifyDataSourceDefine();

    // Main thread: the categories of a new catalogue, and the table.
    void ReSetMenuDicWith(const std::shared_ptr<CDoubleArray>& catalogue);
    void ShowTable(bool show);

    // --- The manager's panel notices: the screen's panel, released after a short delay ---
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override;
    void beginProgressView(const Manager& manager) override;
    void endProgressView(const Manager& manager) override;
    void holdProgressView(const Manager& manager, double delayTime) override;
    using CTableViewBaseViewController::beginProgressView;
    using CTableViewBaseViewController::endProgressView;

    // --- The fold list -------------------------------------------------------------------------
    std::shared_ptr<UIImage> WorkflowImage(const Dictionary& attrs) override;
    std::string CheckMarkKeyName() override { return "checkmark"; }
    void FoldListAttrsDidSelectRowAtIndexPath(CFoldList& list, const Dictionary& attrs,
                                              const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<CMobileOfficeController> me();
    void setUpNavigationBar();
    void showError(int32_t result, const std::shared_ptr<NSError>& error);
    // The category menu, made on first need.
    const std::shared_ptr<CPopupMenuView>& popupMenuView();

    int32_t _nEnterprisenumber = 0;
    // The manager's panel holds (main thread).
    int _managerHolds = 0;
    std::shared_ptr<CDoubleArray> _da;
    std::shared_ptr<CDoubleArray> _allDA;
    std::shared_ptr<CBusinessMessageManager> _bm;
    std::map<std::string, std::shared_ptr<CDoubleArray>> _menuObjDic;
    int32_t _menuIndex = 0;
    std::optional<std::string> _currentMenuTitle;
    std::vector<std::string> _menuTitleArray;
    std::shared_ptr<CPopupMenuView> _popupMenu;
    std::shared_ptr<CDropdownTipButton> _dropdowntipbtn;
};
