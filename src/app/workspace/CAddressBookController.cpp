/*
 * Shows an address book screen: either the current user's default book, or the contacts of one
 * organisation node passed in the screen's parameter. The screen offers searching, an expandable
 * action row, and calling, texting or opening a contact's card. Loads and pull refreshes run on a
 * global queue through CEntContactMessageManager2. tellResult carries each answer back to the main
 * thread, where ServiceResult rebuilds m_arKey and m_arEntContacts as parallel lists of index keys
 * and contact groups. While a search is active, the table shows a single section built from
 * m_filteredListContent. The open action row is stored as a null entry in its group at
 * _curExtendIndexPath, and contactAtIndexPath maps that entry to the contact above it. The static
 * rules in the first part keep no state.
 */
#include "CAddressBookController.h"

#include <algorithm>
#include <cctype>

#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CDoubleArray.h"
#include "CSwitchViewParam.h"
#include "Dispatch.h"
#include "NSStringExtend.h"
#include "NotificationCenter.h"
#include "Text.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UITextField.h"

namespace {

// Only ASCII capitals are lowered. Every other byte, including the bytes of UTF-8 sequences,
// passes through unchanged.
char addressBookLowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A byte with its high bit set belongs to a multi-byte UTF-8 character, so any such byte fails the
// check.
bool addressBookAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

// The name holds the text, letters compared without case.
bool addressBookNameHolds(const std::string& name, const std::string& text) {
    // Letters beyond ASCII (Greek, Cyrillic, full-width Latin…) go through the full case
    // mapping; plain ASCII, the usual case on every keystroke, is compared in place.
    if (!addressBookAscii(name) || !addressBookAscii(text))
        return text::uppercaseString(name).find(text::uppercaseString(text)) != std::string::npos;
    if (text.size() > name.size()) return false;
    // This is a plain substring scan at each start offset. For example, the name "Li Lei" with the
    // text "lei" matches at offset 3.
    for (size_t i = 0; i + text.size() <= name.size(); ++i) {
        size_t j = 0;
        while (j < text.size() &&
               addressBookLowerChar(name[i + j]) == addressBookLowerChar(text[j]))
            ++j;
        if (j == text.size()) return true;
    }
    return false;
}

// Text containing a digit, a space or any non-ASCII byte is never tried against pinyin. For
// example, "zs" passes and "z1" fails.
bool addressBookAsciiLetters(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool addressBookMatches(const CContactInfo& contact, const std::string& text, bool letters) {
    const auto& name = contact.szUsername();
    // The name is tried first. A contact without a name can still match through its pinyin.
    if (name && addressBookNameHolds(*name, text)) return true;
    return letters && CAddressBookController::isSearchStr(text, contact.arUsernamePinYin());
}

int32_t addressBookEnterprise() {
    auto context = CContext::GetContext();
    // Without a context the enterprise number is 0.
    return context ? context->m_nEnterprisenumber() : 0;
}

std::string addressBookRootCode() {
    auto context = CContext::GetContext();
    // The root code depends on whether the context is a multi-user gateway. Without a context the
    // second code is used.
    return context && context->m_bMultiUserGateway() ? "A0" : "1.1";
}

const std::vector<std::string> kAddressBookColumns = {"usernumber", "username"};

}  // namespace

// ---- Pure rules ------------------------------------------------------------------------------

bool CAddressBookController::isSearchStr(const std::string& text,
                                         const std::vector<std::string>& pinyin) {
    // Empty text or an empty pinyin list never matches.
    if (text.empty() || pinyin.empty()) return false;
    // Compared in lower case without copies: this runs for every contact on every keystroke.
    auto same = [](char a, char b) { return addressBookLowerChar(a) == addressBookLowerChar(b); };
    // The joined syllables begin with the text.
    size_t at = 0;
    // First pass, whole syllables as a prefix. With {"zhang","san"} and the text "zhangs", "zhang"
    // consumes 5 characters and "s" ends the text inside "san", so the result is true. A syllable
    // that is only partly matched stops this pass.
    for (const auto& syllable : pinyin) {
        size_t i = 0;
        while (i < syllable.size() && at < text.size() && same(syllable[i], text[at])) ++i, ++at;
        if (at == text.size()) return true;
        if (i < syllable.size()) break;
    }
    // The walk: each syllable takes the longest common beginning of itself and the rest.
    size_t rest = 0;
    bool started = false;
    // Second pass, initials and partial syllables. For "zs", "zhang" takes "z" and "san" takes
    // "s", which gives true. For "sa", "zhang" takes nothing before any match and is skipped, then
    // "san" takes "sa". Once a match has started, a syllable that takes nothing ends the walk.
    // "hs" therefore fails.
    for (const auto& syllable : pinyin) {
        size_t taken = 0;
        while (taken < syllable.size() && rest + taken < text.size() &&
               same(syllable[taken], text[rest + taken]))
            ++taken;
        if (taken == 0) {
            if (started) break;
            continue;
        }
        started = true;
        rest += taken;
        if (rest == text.size()) break;
    }
    return rest == text.size();
}

bool CAddressBookController::contactMatches(const CContactInfo& contact, const std::string& text) {
    // Empty text never matches, so a cleared search box lists nobody.
    if (text.empty()) return false;
    return addressBookMatches(contact, text, addressBookAsciiLetters(text));
}

CAddressBookController::ContactGroup CAddressBookController::filterContacts(
    const std::vector<ContactGroup>& groups, const std::string& text) {
    ContactGroup found;
    if (text.empty()) return found;
    // The letters check is done once for all contacts, not for each one.
    const bool letters = addressBookAsciiLetters(text);
    for (const auto& group : groups)
        for (const auto& contact : group)
            if (contact && addressBookMatches(*contact, text, letters)) found.push_back(contact);
    return found;
}

std::vector<std::string> CAddressBookController::indexTitles() {
    std::vector<std::string> titles;
    // Gives 27 titles: "A" through "Z", then "#".
    for (char c = 'A'; c <= 'Z'; ++c) titles.emplace_back(1, c);
    titles.emplace_back("#");
    return titles;
}

int CAddressBookController::sectionForIndexTitle(const std::vector<std::string>& keys,
                                                 const std::string& title) {
    // With no sections the index leads nowhere and -1 is returned.
    if (keys.empty()) return -1;
    const int last = static_cast<int>(keys.size()) - 1;
    // Any title other than one capital letter jumps to the last section.
    if (title.size() != 1 || title[0] < 'A' || title[0] > 'Z') return last;
    size_t considered = keys.size();
    // The other-group key is left out of the comparison, so a letter reaches it only when no
    // letter key is high enough.
    if (keys.back() == NSStringExtend::kOtherGroupKey) --considered;
    // Picks the first key whose first letter is at or after the title. For example, with keys
    // {"A","C","F"} and the title "B", section 1 is chosen. For "Z" no key is high enough and the
    // last section is returned.
    for (size_t i = 0; i < considered; ++i) {
        const std::string& key = keys[i];
        if (!key.empty() &&
            static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(key[0]))) >=
                static_cast<unsigned char>(title[0]))
            return static_cast<int>(i);
    }
    return last;
}

CAddressBookController::ExtendTap CAddressBookController::extendTapForRow(
    const std::optional<NSIndexPath>& open, const NSIndexPath& tapped) {
    using Kind = ExtendTap::Kind;
    // With no row open, the action row opens just below the tapped contact. For example, tapping
    // (2,3) inserts at (2,4).
    if (!open) return {Kind::Open, std::nullopt, NSIndexPath(tapped.section(), tapped.row() + 1)};
    // A tap on the open action row itself changes nothing.
    if (*open == tapped) return {Kind::Ignore, std::nullopt, std::nullopt};
    // Tapping the contact that owns the open row closes it.
    if (open->section() == tapped.section() && open->row() == tapped.row() + 1)
        return {Kind::Close, open, std::nullopt};
    // Taking the old row out moves the tapped contact up by one when the old row lay above
    // it in its section; the new row then takes the tapped contact's old index.
    const bool above = open->section() == tapped.section() && open->row() < tapped.row();
    const int row = above ? tapped.row() : tapped.row() + 1;
    return {Kind::Move, open, NSIndexPath(tapped.section(), row)};
}

std::string CAddressBookController::dialDigits(const std::string& number) {
    std::string digits;
    for (char c : number) {
        if (c >= '0' && c <= '9') digits += c;
        // A number in international form keeps its leading plus: without it the country code
        // would be dialled as a local prefix.
        if (c == '+' && digits.empty()) digits = "+";
    }
    // A lone plus sign with no digits counts as no number.
    return digits == "+" ? std::string() : digits;
}

void CAddressBookController::sectionsFromOutput(const Value& output, std::vector<std::string>* keys,
                                                std::vector<ContactGroup>* groups) {
    // Both outputs are cleared first, so output that cannot be read leaves an empty table.
    keys->clear();
    groups->clear();
    auto view = output.objectAs<CDoubleArray>();
    if (!view || view->Size() < 1) return;
    Value keyList;
    Value byKey;
    // The view's first entry holds the ordered key list and a dictionary of contacts under each
    // key.
    view->GetAt(0, keyList, byKey);
    const Array* list = keyList.array();
    const Dictionary* dictionary = byKey.dictionary();
    if (!list || !dictionary) return;
    for (const auto& key : *list) {
        const std::string text = key.stringValue();
        ContactGroup group;
        // A key with no readable member list still gets an empty group, which keeps the keys and
        // groups parallel by index.
        if (const Value* members = dictionary->find(text); members && members->array())
            for (const auto& member : *members->array())
                if (auto contact = member.objectAs<CContactInfo>()) group.push_back(contact);
        keys->push_back(text);
        groups->push_back(std::move(group));
    }
}

// ---- Screen ----------------------------------------------------------------------------------

CAddressBookController::CAddressBookController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, param) {
    // An organisation node under the key "1" turns this into that node's contact screen.
    if (param && param->qdParam())
        m_currententorg = param->qdParam()->getValueForKey(Value("1")).objectAs<CEntOrg>();
    // Only these optional data-source and delegate operations are declared. Every other one is
    // treated as unanswered.
    UITableViewDataSource::setResponds({UITableViewDataSourceOp::NumberOfSections,
                                        UITableViewDataSourceOp::TitleForHeader,
                                        UITableViewDataSourceOp::SectionIndexTitles,
                                        UITableViewDataSourceOp::SectionForSectionIndexTitle});
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::HeightForHeader,
         UITableViewDelegateOp::ViewForHeader, UITableViewDelegateOp::DidSelectRow});
    CCustomSearchBarDelegate::setResponds({CCustomSearchBarDelegateOp::TextDidBeginEditing,
                                           CCustomSearchBarDelegateOp::TextDidChange,
                                           CCustomSearchBarDelegateOp::SearchButtonClicked});
    CContactCellDelegate::setResponds({CContactCellDelegateOp::CallBtnClicked});
    CContactExtendCellDelegate::setResponds({CContactExtendCellDelegateOp::CallBtnClicked,
                                             CContactExtendCellDelegateOp::SmsBtnClicked,
                                             CContactExtendCellDelegateOp::DetailBtnClicked});
}

CAddressBookController::~CAddressBookController() {
    // Stops the manager in case a load or refresh is still running.
    if (m_ecm) m_ecm->terminateService();
}

std::weak_ptr<CAddressBookController> CAddressBookController::weakSelf() {
    return std::static_pointer_cast<CAddressBookController>(self());
}

void CAddressBookController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    // A node screen shows the node name and a back button. The root screen offers the organisation
    // view instead.
    if (m_currententorg)
        createNavigationBar(Value(m_currententorg->szNodename()), "返回", "");
    else {
        createNavigationBar(Value("通讯录"), "", "查看组织架构");
        // The right button's title is longer than a bar button's usual width. The bar widens
        // the button's slot with it: a button wider than its slot would answer only the taps
        // that fall inside the slot.
        if (auto item = rbtnItem()) item->modifyCustomViewWidth(kTreeButtonWidth);
    }
    createCustomTableView(CustomTableViewRefreshHead | CustomTableViewPlain |
                          CustomTableViewSearchBar);
    if (auto table = customTable()) {
        if (auto bar = table->searchBar()) {
            bar->setDelegate(std::static_pointer_cast<CAddressBookController>(self()));
            if (auto field = bar->searchfield()) field->setReturnKeyType(UIReturnKeyDone);
        }
        table->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
        table->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
        table->setBackgroundView(nullptr);
        table->setBackgroundColor(UIColor::clearColor());
    }
    // The manager reports to this screen: its panel shows while the book is fetched from the
    // server or refreshed.
    m_ecm = std::make_shared<CEntContactMessageManager2>();
    // The manager reports back through a weak reference, so it does not keep the screen alive.
    m_ecm->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(
        std::static_pointer_cast<CBusinessDataRequestManagerDelegate>(weakSelf().lock())));
    // The lock must exist before the first pull refresh, because runRefresh takes it without
    // checking for null.
    m_lock = std::make_shared<Lock>();
    startLoad();
    addKeyboardObserver();
}

void CAddressBookController::startLoad() {
    auto weak = weakSelf();
    auto manager = m_ecm;
    auto org = m_currententorg;
    // m_running goes up here and comes down in the main-thread block of tellResult. This is the
    // initial load, not a refresh, so no lock is taken.
    ++m_running;
    DispatchQueue::global()->async([weak, manager, org] {
        Value output;
        std::shared_ptr<NSError> error;
        const int32_t ent = addressBookEnterprise();
        // A node screen fetches that node's contacts in the grouped view. Otherwise the user's
        // default book is fetched.
        const int32_t result =
            org ? manager->GetEntContactsInfo(ent, org->szNodecode(), kAddressBookColumns,
                                              CEntContactMessageManager2::kViewGrouped, &output,
                                              false, &error)
                : manager->GetCurrentUserDefaultAddressBook(ent, &output, &error);
        // When the screen is already gone, the result is dropped.
        if (auto self = weak.lock()) self->tellResult(result, std::move(output), false, error);
    });
}

void CAddressBookController::tellResult(int32_t result, Value output, bool refresh,
                                        std::shared_ptr<NSError> protocolerror) {
    auto weak = weakSelf();
    // Everything is captured by value, so the background thread's data is moved safely to the main
    // thread.
    DispatchQueue::main()->async([weak, result, output, refresh, protocolerror] {
        if (auto self = weak.lock()) {
            self->ServiceResult(result, output, refresh, protocolerror);
            --self->m_running;
        }
    });
}

void CAddressBookController::refreshTableContent(CCustomBaseTableView& /*table*/) {
    // The open action row is closed before the refresh, so its null entry is gone from the groups
    // while the answer is awaited.
    removeExtendCell(true);
    runRefresh();
}

void CAddressBookController::runRefresh() {
    // One refresh at a time: a pull while another runs is dropped, never queued.
    if (!m_lock->tryLock()) return;
    auto weak = weakSelf();
    auto manager = m_ecm;
    auto org = m_currententorg;
    ++m_running;
    // The table's header stays open and turning while the server is asked, and closes with
    // its answer, whatever it is (or when the manager is stopped).
    manager->pullRefreshViewBegin();
    DispatchQueue::global()->async([weak, manager, org] {
        Value output;
        std::shared_ptr<NSError> error;
        int32_t result = 0;
        const int32_t ent = addressBookEnterprise();
        if (org) {
            result = manager->RefreshEntContactsInfo(ent, org->szNodecode(), kAddressBookColumns,
                                                     CEntContactMessageManager2::kViewGrouped,
                                                     &output, false, &error);
        } else {
            manager->progressViewReleaseDelay(0.5f, [&] {
                // On the root screen the steps run in order: refresh the organisation tree, look
                // up the user's own organisation, refresh from the root code, then read that
                // organisation's contacts into the grouped view. A step that fails ends the chain,
                // and the output stays empty unless the last step finds contacts.
                std::optional<ObjectArray<CEntOrg>> tree;
                result = manager->RefreshEntOrgNodecode(ent, &tree, &error);
                if (result != 1 || !tree || tree->empty()) return;
                std::optional<std::string> own;
                manager->GetCurrentUserDefaultOrg(ent, &own);
                result = manager->RefreshEntContactsInfoWithProcessView(ent, addressBookRootCode(),
                                                                        &error);
                if (result != 1 || !own) return;
                std::optional<ObjectArray<CContactInfo>> contacts;
                if (manager->GetEntContactsInfo(ent, *own, kAddressBookColumns, &contacts, true) &&
                    contacts && !contacts->empty())
                    output = CEntContactMessageManager2::SortOutEntContacts(
                        *contacts, CEntContactMessageManager2::kViewGrouped);
            });
        }
        // The lock is given back on the main thread, where it was taken (a screen gone
        // meanwhile takes its lock with it).
        if (auto self = weak.lock()) self->tellResult(result, std::move(output), true, error);
        // The header is closed on the background thread after the answer has been queued, even
        // when the screen is gone.
        manager->pullRefreshViewEnd();
    });
}

void CAddressBookController::ServiceResult(int32_t result, const Value& output, bool refresh,
                                           const std::shared_ptr<NSError>& protocolerror) {
    // Only refresh answers unlock, and they do so before any early return, so an error also frees
    // the next pull.
    if (refresh) m_lock->unlock();
    if (result == 30005) return;
    if (result != 1) {
        // The error's domain is shown when there is one. Otherwise the timeout message is shown.
        const std::string text = protocolerror ? protocolerror->domain() : std::string();
        UIAlertViewExtend::showErrorMsg(text.empty() ? kTimeoutMessage : text);
        return;
    }
    // The count before the update is kept to measure the change after a refresh.
    const size_t before = m_entryCount;
    // The new groups have no null entry, so no action row is left open.
    _curExtendIndexPath.reset();
    sectionsFromOutput(output, &m_arKey, &m_arEntContacts);
    m_entryCount = 0;
    for (const auto& group : m_arEntContacts) m_entryCount += group.size();
    // An active search is rebuilt from the new data with the current text.
    if (m_bIsSearch) m_filteredListContent = filterContacts(m_arEntContacts, m_searchText);
    if (auto table = customTable())
        table->reloadData();
    else if (m_ctable)
        m_ctable->reloadData();
    // Only node screens report the change, and only after a refresh. For example, going from 40 to
    // 43 entries posts a count of 3, and going down posts a negative count.
    if (m_currententorg && refresh && before != m_entryCount) {
        const int64_t difference =
            static_cast<int64_t>(m_entryCount) - static_cast<int64_t>(before);
        NotificationCenter::defaultCenter().postNotificationName(
            kOrgContactCountNotification, {}, Dictionary{{"count", Value(difference)}});
    }
}

void CAddressBookController::barLeftBtnClick(Object* /*sender*/) {
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

void CAddressBookController::barRightBtnClick(Object* /*sender*/) {
    // The keyboard is dismissed before switching to the organisation view.
    if (auto table = customTable(); table && table->searchBar())
        if (auto field = table->searchBar()->searchfield()) field->resignFirstResponder();
    auto param = std::make_shared<CSwitchViewParam>();
    param->setPrevVclID(kTabViewId);
    if (auto container = superViewController())
        container->switchViewNext(kOrganizationViewId, param);
}

void CAddressBookController::viewControllerDidTapReAppear() {
    CTableViewBaseViewController::viewControllerDidTapReAppear();
    // Shown again: the keyboard observer is added back, and it is removed when the screen is
    // hidden.
    addKeyboardObserver();
}

void CAddressBookController::viewControllerDidTapDisappear() {
    CTableViewBaseViewController::viewControllerDidTapDisappear();
    removeKeyboardObserver();
}

void CAddressBookController::viewControllerWillDestoryAppear() {
    removeKeyboardObserver();
    // On destruction the observer and the manager are stopped together.
    if (m_ecm) m_ecm->terminateService();
}

// ---- Table -----------------------------------------------------------------------------------

CAddressBookController::ContactGroup* CAddressBookController::rowsOfSection(int section) {
    // In search mode only section 0 exists. Any other section gives null.
    if (m_bIsSearch) return section == 0 ? &m_filteredListContent : nullptr;
    // Out-of-range sections give null, and callers test for it.
    if (section < 0 || section >= static_cast<int>(m_arEntContacts.size())) return nullptr;
    return &m_arEntContacts[static_cast<size_t>(section)];
}

const CAddressBookController::ContactGroup* CAddressBookController::rowsOfSection(
    int section) const {
    return const_cast<CAddressBookController*>(this)->rowsOfSection(section);
}

CAddressBookController::ContactPtr CAddressBookController::contactAtIndexPath(
    const NSIndexPath& path) const {
    const ContactGroup* rows = rowsOfSection(path.section());
    if (!rows || path.row() < 0 || path.row() >= static_cast<int>(rows->size())) return nullptr;
    const auto& entry = (*rows)[static_cast<size_t>(path.row())];
    if (entry) return entry;
    // A null entry is an action row, so it maps to the contact above it. For example, in [A, null,
    // B], row 1 gives A. A null in row 0 gives nobody.
    return path.row() > 0 ? (*rows)[static_cast<size_t>(path.row() - 1)] : nullptr;
}

int CAddressBookController::numberOfSectionsInTableView(UITableView&) {
    return m_bIsSearch ? 1 : static_cast<int>(m_arKey.size());
}

int CAddressBookController::numberOfRowsInSection(UITableView&, int section) {
    const ContactGroup* rows = rowsOfSection(section);
    return rows ? static_cast<int>(rows->size()) : 0;
}

std::shared_ptr<UITableViewCell> CAddressBookController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    const ContactGroup* rows = rowsOfSection(path.section());
    // A row counts as an action row when its entry is null.
    const bool extend = rows && path.row() < static_cast<int>(rows->size()) &&
                        !(*rows)[static_cast<size_t>(path.row())];
    auto me = std::static_pointer_cast<CAddressBookController>(self());
    if (extend) {
        auto cell = std::dynamic_pointer_cast<CContactExtendCell>(
            table.dequeueReusableCellWithIdentifier("extendCell"));
        if (!cell) {
            cell = std::make_shared<CContactExtendCell>("extendCell");
            // Buttons are created only for new cells. A reused cell already has them.
            cell->createButtons();
        }
        cell->setDelegate(std::weak_ptr<CContactExtendCellDelegate>(me));
        return cell;
    }
    auto cell =
        std::dynamic_pointer_cast<CContactCell>(table.dequeueReusableCellWithIdentifier("cell"));
    if (!cell) cell = std::make_shared<CContactCell>("cell");
    cell->setDelegate(std::weak_ptr<CContactCellDelegate>(me));
    auto contact = contactAtIndexPath(path);
    cell->textLabel()->setText(contact ? contact->szUsername().value_or("") : "");
    return cell;
}

std::optional<std::string> CAddressBookController::titleForHeaderInSection(UITableView&,
                                                                           int section) {
    // Search results have no section titles.
    if (m_bIsSearch || section < 0 || section >= static_cast<int>(m_arKey.size())) return {};
    return m_arKey[static_cast<size_t>(section)];
}

std::vector<std::string> CAddressBookController::sectionIndexTitlesForTableView(UITableView&) {
    return indexTitles();
}

int CAddressBookController::sectionForSectionIndexTitle(UITableView&, const std::string& title,
                                                        int /*index*/) {
    // The search results are one section: every title leads to it.
    if (m_bIsSearch) return 0;
    return sectionForIndexTitle(m_arKey, title);
}

double CAddressBookController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

double CAddressBookController::heightForHeaderInSection(UITableView&, int) {
    // A header height of 0 hides the headers while searching.
    return m_bIsSearch ? 0 : kSectionHeaderHeight;
}

std::shared_ptr<UIView> CAddressBookController::viewForHeaderInSection(UITableView& table,
                                                                       int section) {
    if (m_bIsSearch || section < 0 || section >= static_cast<int>(m_arKey.size())) return nullptr;
    const double width = table.bounds().size.width;
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, kSectionHeaderHeight));
    header->setBackgroundColor(UIColor::clearColor());
    auto fill = std::make_shared<UIView>(header->bounds());
    // Without the pattern image a plain colour is used.
    if (auto pattern = UIImage::imageNamed("ab_sectionviewbg"))
        fill->setBackgroundColor(UIColor::colorWithPatternImage(pattern));
    else
        fill->setBackgroundColor(UIColorExtend::colorWithHex(0xE4E8EE));
    fill->setAlpha(0.5);
    header->addSubview(fill);
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, width - 20, kSectionHeaderHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::boldSystemFontOfSize(14));
    label->setText(m_arKey[static_cast<size_t>(section)]);
    header->addSubview(label);
    return header;
}

void CAddressBookController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    // The plan is computed from the open row and the tap, then applied to the groups and the table
    // together.
    const ExtendTap tap = extendTapForRow(_curExtendIndexPath, path);
    switch (tap.kind) {
        case ExtendTap::Kind::Ignore:
            return;
        case ExtendTap::Kind::Close:
            removeExtendCell(true);
            return;
        case ExtendTap::Kind::Open: {
            ContactGroup* rows = rowsOfSection(tap.inserted->section());
            // Inserting at the group's size is allowed and places the row after the last contact.
            if (!rows || tap.inserted->row() > static_cast<int>(rows->size())) return;
            rows->insert(rows->begin() + tap.inserted->row(), nullptr);
            table.insertRowsAtIndexPaths({*tap.inserted}, UITableViewRowAnimation::Top);
            _curExtendIndexPath = tap.inserted;
            return;
        }
        case ExtendTap::Kind::Move: {
            ContactGroup* from = rowsOfSection(tap.removed->section());
            ContactGroup* to = rowsOfSection(tap.inserted->section());
            if (!from || !to || tap.removed->row() >= static_cast<int>(from->size())) return;
            // The old row is removed first, because the planned index assumes it is already gone.
            from->erase(from->begin() + tap.removed->row());
            if (tap.inserted->row() > static_cast<int>(to->size())) return;
            to->insert(to->begin() + tap.inserted->row(), nullptr);
            table.beginUpdates();
            table.deleteRowsAtIndexPaths({*tap.removed}, UITableViewRowAnimation::Top);
            table.insertRowsAtIndexPaths({*tap.inserted}, UITableViewRowAnimation::Top);
            table.endUpdates();
            _curExtendIndexPath = tap.inserted;
            return;
        }
    }
}

void CAddressBookController::removeExtendCell(bool animated) {
    if (!_curExtendIndexPath) return;
    const NSIndexPath path = *_curExtendIndexPath;
    // The path is cleared before the checks, so a path that no longer points at an action row is
    // still forgotten.
    _curExtendIndexPath.reset();
    ContactGroup* rows = rowsOfSection(path.section());
    if (!rows || path.row() >= static_cast<int>(rows->size()) ||
        (*rows)[static_cast<size_t>(path.row())])
        return;
    rows->erase(rows->begin() + path.row());
    // Rows are deleted only through m_ctable.
    if (m_ctable)
        m_ctable->deleteRowsAtIndexPaths(
            {path}, animated ? UITableViewRowAnimation::Top : UITableViewRowAnimation::None);
}

// ---- Search ----------------------------------------------------------------------------------

void CAddressBookController::searchBarTextDidBeginEditing(CCustomSearchBar&) {
    removeExtendCell(true);
}

void CAddressBookController::searchBarTextDidChange(CCustomSearchBar&, const std::string& text) {
    // No animation is used because a reload follows straight away.
    removeExtendCell(false);
    m_searchText = text;
    // Empty text leaves search mode and brings back the full grouped list.
    m_bIsSearch = !text.empty();
    m_filteredListContent = m_bIsSearch ? filterContacts(m_arEntContacts, text) : ContactGroup{};
    if (auto table = customTable())
        table->reloadData();
    else if (m_ctable)
        m_ctable->reloadData();
}

bool CAddressBookController::searchBarSearchButtonClicked(CCustomSearchBar& bar) {
    if (auto field = bar.searchfield()) field->resignFirstResponder();
    return true;
}

// ---- Calls, texts, the card ------------------------------------------------------------------

void CAddressBookController::dialNumbers(const std::string& mobileText,
                                         const std::string& landlineText) {
    const std::string mobile = dialDigits(mobileText);
    const std::string landline = dialDigits(landlineText);
    // With both numbers a choice is offered. With one, it is dialled straight away. With neither,
    // an error is shown.
    if (!mobile.empty() && !landline.empty()) {
        CAlertView::InitWithAlertView("", "", "取消", {mobile, landline},
                                      [mobile, landline](int index) {
                                          // Index 1 dials the mobile and index 2 the landline. Any
                                          // other index dials nothing.
                                          if (index == 1)
                                              CCallTelephone::sharedCallTelephone(mobile);
                                          if (index == 2)
                                              CCallTelephone::sharedCallTelephone(landline);
                                      });
        return;
    }
    if (!mobile.empty() || !landline.empty()) {
        CCallTelephone::sharedCallTelephone(mobile.empty() ? landline : mobile);
        return;
    }
    UIAlertViewExtend::showErrorMsg(kNoNumberMessage);
}

void CAddressBookController::callContact(int32_t usernumber) {
    CEntContactMessageManager2 manager;
    std::shared_ptr<CContactInfo> contact;
    // The contact details are looked up again by user number instead of being taken from the
    // list's contact.
    manager.GetEntContactDetailInfo(addressBookEnterprise(), usernumber, &contact);
    if (!contact) {
        UIAlertViewExtend::showErrorMsg(kNoNumberMessage);
        return;
    }
    dialNumbers(contact->szMobile().value_or(""), contact->szLandline().value_or(""));
}

void CAddressBookController::presentSmsComposer(
    const std::string& mobileText,
    const std::weak_ptr<MFMessageComposeViewControllerDelegate>& delegate) {
    const std::string mobile = dialDigits(mobileText);
    // A number without digits shows an error instead of an empty composer.
    if (mobile.empty()) {
        UIAlertViewExtend::showErrorMsg(kNoNumberMessage);
        return;
    }
    auto root = CViewBaseViewController::getRootViewController();
    auto composer = std::make_shared<MFMessageComposeViewController>();
    composer->setRecipients({mobile});
    composer->setMessageComposeDelegate(delegate);
    // Without a root controller the composer is not shown.
    if (root) root->presentViewController(composer, true);
}

void CAddressBookController::smsFinished(MFMessageComposeViewController& controller,
                                         MessageComposeResult result) {
    // Other results show no message, but the composer is always dismissed.
    if (result == MessageComposeResult::Failed) UIAlertViewExtend::showErrorMsg("短信发送失败！");
    if (result == MessageComposeResult::Sent) UIAlertViewExtend::showInfoMsg("短信发送成功！");
    controller.dismissViewControllerAnimated(true);
}

void CAddressBookController::smsContact(
    int32_t usernumber, const std::weak_ptr<MFMessageComposeViewControllerDelegate>& delegate) {
    CEntContactMessageManager2 manager;
    std::shared_ptr<CContactInfo> contact;
    // Only the mobile column is requested, because that is the only one an SMS needs.
    manager.GetEntContactDetailInfo(addressBookEnterprise(), usernumber, {"mobile"}, &contact);
    presentSmsComposer(contact ? contact->szMobile().value_or("") : "", delegate);
}

void CAddressBookController::contextCellCallBtnClicked(CContactCell& cell) {
    if (!m_ctable) return;
    if (auto path = m_ctable->indexPathForCell(cell))
        if (auto contact = contactAtIndexPath(*path)) callContact(contact->nUsernumber());
}

void CAddressBookController::contextExtendCellCallBtnClicked(CContactExtendCell& cell) {
    if (!m_ctable) return;
    // The action row's path maps to the contact above it, so its buttons act on that contact.
    if (auto path = m_ctable->indexPathForCell(cell))
        if (auto contact = contactAtIndexPath(*path)) callContact(contact->nUsernumber());
}

void CAddressBookController::contextExtendSmsCallBtnClicked(CContactExtendCell& cell) {
    if (!m_ctable) return;
    if (auto path = m_ctable->indexPathForCell(cell))
        if (auto contact = contactAtIndexPath(*path))
            smsContact(contact->nUsernumber(),
                       std::static_pointer_cast<CAddressBookController>(self()));
}

void CAddressBookController::contextExtendDetalCallBtnClicked(CContactExtendCell& cell) {
    if (!m_ctable) return;
    auto path = m_ctable->indexPathForCell(cell);
    auto contact = path ? contactAtIndexPath(*path) : nullptr;
    if (!contact) return;
    // The keyboard is closed before leaving the screen.
    if (bKbvisible()) closeKeyBoard();
    auto param = std::make_shared<CSwitchViewParam>();
    // The user number is passed under the key "1" for the card screen.
    param->qdParam()->addKey(Value("1"), Value(static_cast<int64_t>(contact->nUsernumber())));
    // A node screen passes its own view tag as the previous screen. The root screen passes the tab
    // view.
    param->setPrevVclID(m_currententorg ? static_cast<int32_t>(view()->tag()) : kTabViewId);
    if (auto container = superViewController())
        container->switchViewNext(kContactInfoViewId, param);
}

void CAddressBookController::messageComposeViewController(
    MFMessageComposeViewController& controller, MessageComposeResult result) {
    smsFinished(controller, result);
}
