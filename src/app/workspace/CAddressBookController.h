#pragma once
// The address book (view id 370000): the enterprise's contacts in sections by the first
// letter of their names' pinyin, "其他" last, with an index down the right edge and a search
// field that finds names by their characters or by pinyin initials and syllables. A tap on a
// contact opens an action row under it (call, text, card). As a tab it shows the user's
// own organisation node; opened from the organisation tree, one node and the nodes below it.
//
// The open action row is a null entry in its group (or in the search results), right after
// its contact. Loads and refreshes run off the main thread; the lists and the table change
// on the main thread only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCallTelephone.h"
#include "CContactCell.h"
#include "CContactExtendCell.h"
#include "CContactInfo.h"
#include "CCustomSearchBar.h"
#include "CEntContactMessageManager2.h"
#include "CEntOrg.h"
#include "CTableViewBaseViewController.h"
#include "Lock.h"
#include "MFMessageComposeViewController.h"
#include "NSIndexPath.h"

class CAddressBookController : public CTableViewBaseViewController,
                               public CCustomSearchBarDelegate,
                               public CContactCellDelegate,
                               public CContactExtendCellDelegate,
                               public MFMessageComposeViewControllerDelegate {
public:
    static constexpr int32_t kViewId = 370000;
    static constexpr int32_t kContactInfoViewId = 420000;
    static constexpr int32_t kOrganizationViewId = 430000;
    static constexpr int32_t kTabViewId = 40000;
    static constexpr double kRowHeight = 50;
    static constexpr double kSectionHeaderHeight = 16;
    // The width of the right button "查看组织架构" in the tab mode.
    static constexpr double kTreeButtonWidth = 96;
    static constexpr const char* kOrgContactCountNotification = "orgcontactcount";
    static constexpr const char* kNoNumberMessage = "手机号码为空！";
    static constexpr const char* kTimeoutMessage = "网络连接超时！";

    using ContactPtr = std::shared_ptr<CContactInfo>;
    // A section's rows; a null entry is the open action row.
    using ContactGroup = std::vector<ContactPtr>;

    CAddressBookController(CGRect frame, ParamPtr param);
    ~CAddressBookController() override;
    std::string className() const override { return "CAddressBookController"; }

    // ---- Pure rules (tested apart from the screen) ----

    // Whether the letters are the pinyin of the name: the joined syllables begin with them,
    // or a walk over the syllables consumes them whole (each syllable takes the longest
    // common beginning of itself and the rest; syllables taking nothing are skipped until
    // one takes something, after which the first taking nothing ends the walk). An empty
    // text or syllable list never matches; case does not matter.
    static bool isSearchStr(const std::string& text, const std::vector<std::string>& pinyin);
    // The name holds the text (ASCII case ignored), or the text is ASCII letters only and
    // matches the name's pinyin.
    static bool contactMatches(const CContactInfo& contact, const std::string& text);
    // The contacts of every group, in section order, that match the text.
    static ContactGroup filterContacts(const std::vector<ContactGroup>& groups,
                                       const std::string& text);
    // "A" to "Z", then "#".
    static std::vector<std::string> indexTitles();
    // A letter leads to the first section whose key's first letter is not before it ("其他"
    // at the end not considered); "#", or a letter after every key, to the last section; -1
    // without sections.
    static int sectionForIndexTitle(const std::vector<std::string>& keys, const std::string& title);
    // What a tap on a row does to the action row.
    struct ExtendTap {
        enum class Kind { Open, Ignore, Close, Move };
        Kind kind = Kind::Ignore;
        std::optional<NSIndexPath> removed;   // the old action row (positions before)
        std::optional<NSIndexPath> inserted;  // the new action row (positions after)
    };
    static ExtendTap extendTapForRow(const std::optional<NSIndexPath>& open,
                                     const NSIndexPath& tapped);
    // The digits of a telephone number, with the plus of an international one (spaces,
    // dashes and the rest dropped).
    static std::string dialDigits(const std::string& number);
    // The keys and the groups in key order of the manager's grouped view; none for nil.
    static void sectionsFromOutput(const Value& output, std::vector<std::string>* keys,
                                   std::vector<ContactGroup>* groups);

    // ---- Screen ----
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;
    void viewControllerDidTapReAppear() override;
    void viewControllerDidTapDisappear() override;
    void viewControllerWillDestoryAppear() override;

    // Table.
    int numberOfSectionsInTableView(UITableView& table) override;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    std::optional<std::string> titleForHeaderInSection(UITableView& table, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView& table) override;
    int sectionForSectionIndexTitle(UITableView& table, const std::string& title,
                                    int index) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    double heightForHeaderInSection(UITableView& table, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void refreshTableContent(CCustomBaseTableView& table) override;

    // Search bar.
    void searchBarTextDidBeginEditing(CCustomSearchBar& bar) override;
    void searchBarTextDidChange(CCustomSearchBar& bar, const std::string& text) override;
    bool searchBarSearchButtonClicked(CCustomSearchBar& bar) override;

    // Rows.
    void contextCellCallBtnClicked(CContactCell& cell) override;
    void contextExtendCellCallBtnClicked(CContactExtendCell& cell) override;
    void contextExtendSmsCallBtnClicked(CContactExtendCell& cell) override;
    void contextExtendDetalCallBtnClicked(CContactExtendCell& cell) override;
    void messageComposeViewController(MFMessageComposeViewController& controller,
                                      MessageComposeResult result) override;

    // Closes the open action row.
    void removeExtendCell(bool animated);
    // The results of a load or refresh (main thread).
    void ServiceResult(int32_t result, const Value& output, bool refresh,
                       const std::shared_ptr<NSError>& protocolerror);

    // Calls a contact (the full record read first): both numbers ask which, one is dialled
    // at once, none shows kNoNumberMessage.
    static void callContact(int32_t usernumber);
    // Texts a contact's mobile number from the root screen.
    static void smsContact(int32_t usernumber,
                           const std::weak_ptr<MFMessageComposeViewControllerDelegate>& delegate);
    static void dialNumbers(const std::string& mobile, const std::string& landline);
    static void presentSmsComposer(const std::string& mobile,
                                   const std::weak_ptr<MFMessageComposeViewControllerDelegate>&);
    static void smsFinished(MFMessageComposeViewController& controller,
                            MessageComposeResult result);

    // ---- State (for tests) ----
    bool bIsSearch() const { return m_bIsSearch; }
    const std::vector<ContactGroup>& arEntContacts() const { return m_arEntContacts; }
    const std::vector<std::string>& arKey() const { return m_arKey; }
    const ContactGroup& filteredListContent() const { return m_filteredListContent; }
    const std::shared_ptr<CEntOrg>& currententorg() const { return m_currententorg; }
    const std::optional<NSIndexPath>& curExtendIndexPath() const { return _curExtendIndexPath; }
    // The contact of a row (the one before it for the action row).
    ContactPtr contactAtIndexPath(const NSIndexPath& path) const;
    // Loads and refreshes under way (tests wait on the main loop until none is).
    int runningLoads() const { return m_running.load(); }

private:
    ContactGroup* rowsOfSection(int section);
    const ContactGroup* rowsOfSection(int section) const;
    void startLoad();
    void runRefresh();
    std::weak_ptr<CAddressBookController> weakSelf();
    void tellResult(int32_t result, Value output, bool refresh,
                    std::shared_ptr<NSError> protocolerror);

    bool m_bIsSearch = false;
    std::vector<ContactGroup> m_arEntContacts;
    std::vector<std::string> m_arKey;
    ContactGroup m_filteredListContent;
    std::shared_ptr<CEntContactMessageManager2> m_ecm;
    std::shared_ptr<CEntOrg> m_currententorg;
    std::shared_ptr<Lock> m_lock;
    std::optional<NSIndexPath> _curExtendIndexPath;
    std::string m_searchText;
    size_t m_entryCount = 0;
    std::atomic<int> m_running{0};
};
