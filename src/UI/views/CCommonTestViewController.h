#pragma once
// The root of the settings-style table's samples: a list titled "Common Test" whose rows
// push the samples in a navigation stack.

#include <memory>
#include <string>

#include "CCommonTableView.h"
#include "CViewBaseViewController.h"

class UINavigationController;

// The root of the samples: a list titled "Common Test" whose rows push the samples.
class CCommonTestViewController : public CViewBaseViewController, public CCommonTableViewDelegate {
public:
    static constexpr const char* kTitle = "Common Test";

    explicit CCommonTestViewController(CGRect frame = CGRect{});
    std::string className() const override { return "CCommonTestViewController"; }

    // A navigation controller whose root is the list.
    static std::shared_ptr<UINavigationController> navigationControllerWithSamples(CGRect frame);

    const std::shared_ptr<CCommonTableView>& commonTableView() const { return m_commonTableView; }
    void viewDidLoad() override;

    int commonTableViewNumberOfRowsInSection(CCommonTableView& table, int section) override;
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    void commonTableViewDidSelectRowAtIndexPath(CCommonTableView& table,
                                                const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<CCommonTableView> m_commonTableView;
};
