#pragma once
// The service-hotline screen (view id 530000): two sections, the enterprise's business hotline
// and the maker's technical support, each with a heading, the displayed number and a
// description; touching a heading places the call through a hidden web view ("tel://").

#include <memory>
#include <string>
#include <vector>

#include "CTableViewBaseViewController.h"
#include "UIWebView.h"

class HotlineViewController : public CTableViewBaseViewController {
public:
    static constexpr int32_t kViewId = 530000;
    static constexpr const char* kEmptyNumberMessage = "手机号码为空！";

    HotlineViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "HotlineViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    void callEnt();
    void callXW();
    // The displayed and dialled number of a section (0 business, 1 technical support).
    void setNumber(int section, std::string displayed, std::string dialled);
    const std::vector<std::string>& arNumber() const { return m_arNumber; }
    const std::vector<std::string>& arHead() const { return m_arHead; }
    const std::shared_ptr<UIWebView>& callView() const { return m_callView; }

    int numberOfSectionsInTableView(UITableView& table) override;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    double heightForHeaderInSection(UITableView& table, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) override;

private:
    void callSection(int section);

    std::vector<std::string> m_arHead;
    std::vector<std::string> m_arCell;
    std::vector<std::string> m_arNumber;
    std::vector<std::string> m_arDial;
    std::vector<std::string> m_arEntName;
    std::shared_ptr<UIWebView> m_callView;
    std::shared_ptr<UIViewController> m_parentController;
};
