#pragma once
// The contact card (view id 420000): a header with the head image, the name and the sex and
// number line over a bar with "打电话" and "发短信", and below it the mobile number, mail,
// landline and address. Given a user number it reads the contact off the main thread and
// builds the card on the main queue.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CContactInfo.h"
#include "CGroupTableView.h"
#include "CTableViewBaseViewController.h"
#include "MFMessageComposeViewController.h"
#include "UIButton.h"

class CContactInfoController : public CTableViewBaseViewController,
                               public CGroupTableViewDelegate,
                               public MFMessageComposeViewControllerDelegate {
public:
    static constexpr int32_t kViewId = 420000;
    static constexpr double kHeaderHeight = 220;
    static constexpr double kBarHeight = 48;

    CContactInfoController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CContactInfoController"; }

    // The card's rows: label and value (empty when the contact has none).
    static std::vector<std::pair<std::string, std::string>> tableInfoOf(const CContactInfo& c);
    // "性别：女   e号：12" ("女" only for sex 2).
    static std::string sexLineOf(const CContactInfo& c);

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void mobileCall();
    void sms();

    int groupTableViewNumberOfRowsInGroup(CGroupTableView& table, int group) override;
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(CGroupTableView& table,
                                                                const NSIndexPath& path) override;
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& table,
                                                  const NSIndexPath& path) override;
    void messageComposeViewController(MFMessageComposeViewController& controller,
                                      MessageComposeResult result) override;

    int32_t nUsernumber() const { return m_nUsernumber; }
    const std::shared_ptr<CContactInfo>& contactinfo() const { return m_contactinfo; }
    const std::vector<std::pair<std::string, std::string>>& arTableInfo() const {
        return _arTableInfo;
    }
    const std::shared_ptr<CGroupTableView>& groupTable() const { return m_groupTable; }
    bool isLoading() const { return m_loading.load(); }

private:
    void createDetailView();

    int32_t m_nUsernumber = 0;
    std::shared_ptr<CContactInfo> m_contactinfo;
    std::vector<std::pair<std::string, std::string>> _arTableInfo;
    std::shared_ptr<CGroupTableView> m_groupTable;
    std::atomic<bool> m_loading{false};
};
