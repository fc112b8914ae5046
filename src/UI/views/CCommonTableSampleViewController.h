#pragma once
// The sample screens of the settings-style table, listed by the "Common Test" screen: each
// shows one use of the table (plain sections, a plain-looking list, row editing, the
// platform's own grouped table for comparison, captions, custom header and footer views,
// custom cells). Nothing in the program opens them; people and scripts look at them.

#include <memory>
#include <string>
#include <vector>

#include "CCommonTableView.h"
#include "CViewBaseViewController.h"

class UINavigationController;

class CCommonTableSampleViewController : public CViewBaseViewController,
                                         public CCommonTableViewDelegate,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate {
public:
    enum Kind : int {
        kSections = 0,
        kPlainLook = 1,
        kEditing = 2,
        kPlatformEditing = 3,
        kCaptions = 4,
        kCustomHeaders = 5,
        kCustomCells = 6,
    };
    // The samples' titles, in the order of the kinds.
    static const std::vector<std::string>& sampleTitles();

    explicit CCommonTableSampleViewController(Kind kind, CGRect frame = CGRect{});
    std::string className() const override { return "CCommonTableSampleViewController"; }

    Kind kind() const { return m_kind; }
    const std::shared_ptr<CCommonTableView>& commonTableView() const { return m_commonTableView; }
    const std::shared_ptr<UITableView>& platformTableView() const { return m_platformTableView; }
    // The rows of the editing samples, by section.
    const std::vector<std::vector<std::string>>& rows() const { return m_rows; }

    void viewDidLoad() override;
    // Back in the navigation stack.
    void barLeftBtnClick(Object* sender) override;
    // The editing sample's "编辑" / "完成".
    void barRightBtnClick(Object* sender) override;

    // --- Settings-style table -----------------------------------------------------------
    int numberOfSectionInCommonTableView(CCommonTableView& table) override;
    int commonTableViewNumberOfRowsInSection(CCommonTableView& table, int section) override;
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    CGFloat commonTableViewHeightForRowAtIndexPath(CCommonTableView& table,
                                                   const NSIndexPath& indexPath) override;
    std::optional<std::string> commonTableViewTitleForHeaderInSection(CCommonTableView& table,
                                                                      int section) override;
    std::optional<std::string> commonTableViewTitleForFooterInSection(CCommonTableView& table,
                                                                      int section) override;
    CGFloat commonTableViewHeightForHeaderInSection(CCommonTableView& table, int section) override;
    CGFloat commonTableViewHeightForFooterInSection(CCommonTableView& table, int section) override;
    std::shared_ptr<UIView> commonTableViewViewForHeaderInSection(CCommonTableView& table,
                                                                  int section) override;
    std::shared_ptr<UIView> commonTableViewViewForFooterInSection(CCommonTableView& table,
                                                                  int section) override;
    UITableViewCellEditingStyle commonTableViewEditingStyleForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    bool commonTableViewCanMoveRowAtIndexPath(CCommonTableView& table,
                                              const NSIndexPath& indexPath) override;
    void commonTableViewCommitEditingStyle(CCommonTableView& table,
                                           UITableViewCellEditingStyle style,
                                           const NSIndexPath& indexPath) override;
    void commonTableViewMoveRowAtIndexPath(CCommonTableView& table, const NSIndexPath& from,
                                           const NSIndexPath& to) override;

    // --- The platform's grouped table ---------------------------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) override;
    int numberOfSectionsInTableView(UITableView& table) override;
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style,
                            const NSIndexPath& indexPath) override;
    bool canMoveRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void moveRowAtIndexPath(UITableView& table, const NSIndexPath& from,
                            const NSIndexPath& to) override;

    // Moves a row as a drag would: the table moves it, then the data follows through the
    // forwarded data-source call.
    void moveRow(const NSIndexPath& from, const NSIndexPath& to);

private:
    void removeRow(const NSIndexPath& indexPath);
    void applyMove(const NSIndexPath& from, const NSIndexPath& to);

    Kind m_kind;
    std::shared_ptr<CCommonTableView> m_commonTableView;
    std::shared_ptr<UITableView> m_platformTableView;
    std::vector<std::vector<std::string>> m_rows;
};
