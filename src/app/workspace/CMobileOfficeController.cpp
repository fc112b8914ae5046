/*
 * Turns the enterprise's form catalogue into categories and shows the chosen one in a fold list.
 * The static helpers parse "[...]" pairs out of directory names and group the catalogue's
 * directory and form pairs by them. Fetching runs on the operation queue through the business
 * message manager. Each catalogue that arrives is handed to the main thread. There,
 * ReSetMenuDicWith rebuilds the categories and picks the current one into _da, setUpNavigationBar
 * chooses between a plain title and a drop-down with its popup menu, and ShowTable refills the
 * list. The manager's progress notices drive the screen's own panel, and a selected row opens the
 * affair browser.
 */
#include "CMobileOfficeController.h"
#include "MainThreadHold.h"

#include <algorithm>

#include "CActionSheetView.h"
#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CCustomNavigationBarItemContent.h"
#include "CDirectoryObj.h"
#include "CDispatchHelpers.h"
#include "CGUID.h"
#include "COperationQueueShell.h"
#include "CSwitchViewParamForRT.h"
#include "CUIStyleSkinManager.h"
#include "CWorkflowObj.h"
#include "FileManager.h"
#include "NSError.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"

// Scans pairs from left to right and stops at the first spot without a well-formed pair. In
// "x[A]y[B]Name", the pairs at 1..3 and 5..7 give "A" and "B", the next '[' search fails, and it
// returns 8. For "]x[A]", close (0) lies before open (2), so it returns 0. "[]" gives an empty
// category. Entries already in the array are kept.
size_t CMobileOfficeController::GetCategoryWithCateStr(
    const std::string& name, std::optional<std::vector<std::string>>& array) {
    size_t position = 0;
    while (position < name.size()) {
        const size_t open = name.find('[', position);
        const size_t close = name.find(']', position);
        if (open == std::string::npos || close == std::string::npos || open >= close) break;
        // The array is created only when a pair is found, so a name without pairs leaves it unset,
        // which the caller reads as "no category".
        if (!array) array.emplace();
        array->push_back(name.substr(open + 1, close - open - 1));
        position = close + 1;
    }
    return position;
}

bool CMobileOfficeController::isHiddenDirectoryName(const std::string& name) {
    // An empty name is not hidden here; ShowTable handles empty names separately.
    return !name.empty() && (name.front() == '<' || name.back() == '>');
}

CMobileOfficeController::CategoryTable CMobileOfficeController::ReSetMenuDicWith(
    const CDoubleArray& catalogue) {
    CategoryTable table;
    // Entries are skipped when the key is not a directory, the value is not an array, or the array
    // is empty.
    for (int32_t i = 0; i < catalogue.Size(); ++i) {
        Value key, value;
        catalogue.GetAt(i, key, value);
        auto directory = key.objectAs<CDirectoryObj>();
        const Array* forms = value.array();
        if (!directory || !forms || forms->empty()) continue;
        const std::string name = directory->szNodename().value_or("");
        if (isHiddenDirectoryName(name)) continue;
        std::optional<std::vector<std::string>> categories;
        const size_t start = GetCategoryWithCateStr(name, categories);
        if (!categories) categories = std::vector<std::string>{kNoCategory};
        for (const auto& category : *categories) {
            // operator[] inserts a null list for a new category; that null marks its first
            // appearance, so titles keep first-met order.
            auto& list = table.directories[category];
            if (!list) {
                list = std::make_shared<CDoubleArray>();
                table.titles.push_back(category);
            }
            // Each category gets its own directory object carrying the display name, while the
            // same forms value is added under every category.
            auto shown = std::make_shared<CDirectoryObj>();
            // A name that is only pairs, such as "[A]" (start 3 of 3), gets an empty display name.
            // ShowTable keeps that directory only when it is the sole one in its category.
            shown->setSzNodename(start < name.size() ? name.substr(start) : std::string());
            shown->setSzNodecode(directory->szNodecode());
            shown->arBackupfield() = directory->arBackupfield();
            list->Add(Value(shown), value);
        }
    }
    auto none = std::find(table.titles.begin(), table.titles.end(), kNoCategory);
    // Moves "无分类" to the end only when it is present and not already last: {无分类, A} becomes {A,
    // 无分类}.
    if (none != table.titles.end() && none + 1 != table.titles.end()) {
        table.titles.erase(none);
        table.titles.push_back(kNoCategory);
    }
    return table;
}

std::optional<size_t> CMobileOfficeController::currentIndexAfterRebuild(
    const std::vector<std::string>& titles, const std::optional<std::string>& currentTitle,
    size_t keptIndex) {
    // With titles {A, B, C}: current "B" gives 1, current "D" gives 0, and no current name with
    // kept index 5 gives 0.
    if (titles.empty()) return std::nullopt;
    if (currentTitle) {
        auto at = std::find(titles.begin(), titles.end(), *currentTitle);
        return at == titles.end() ? 0 : static_cast<size_t>(at - titles.begin());
    }
    return keptIndex < titles.size() ? keptIndex : 0;
}

std::optional<std::string> CMobileOfficeController::titleForCategories(
    const std::vector<std::string>& titles) {
    // Two or more categories mean the drop-down shows. {"A"} gives "A", while {"无分类"} or no
    // categories give kTitle.
    if (titles.size() >= 2) return std::nullopt;
    if (titles.empty() || titles[0] == kNoCategory) return std::string(kTitle);
    return titles[0];
}

std::string CMobileOfficeController::formsProgressText(size_t done, size_t total) {
    return "已更新" + std::to_string(done) + "个表单，共需更新" + std::to_string(total) + "个";
}

// --- The screen ------------------------------------------------------------------------------

CMobileOfficeController::CMobileOfficeController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    // Declares which optional delegate callbacks this class implements.
    CFoldListDelegate::setResponds({CFoldListDelegateOp::WorkflowImage,
                                    CFoldListDelegateOp::CheckMarkKeyName,
                                    CFoldListDelegateOp::DidSelectRow});
    OptionalMethods<CPopupViewDelegateOp>::setResponds({CPopupViewDelegateOp::DidSelectTitle});
    OptionalMethods<CDropdownTipButtonDelegateOp>::setResponds(
        {CDropdownTipButtonDelegateOp::Click});
}

CMobileOfficeController::~CMobileOfficeController() {
    // The views may outlive the controller, so their delegates are cleared before it goes.
    if (_popupMenu) _popupMenu->setDelegate({});
    if (_dropdowntipbtn) _dropdowntipbtn->setDelegate({});
}

bool CMobileOfficeController::respondsTo(CBusinessDataRequestManagerDelegate::Op op) const {
    using Op = CBusinessDataRequestManagerDelegate::Op;
    // Claims the three panel notices itself and leaves every other operation to the base class.
    if (op == Op::beginProgressView || op == Op::endProgressView || op == Op::holdProgressView)
        return true;
    return CTableViewBaseViewController::respondsTo(op);
}

void CMobileOfficeController::beginProgressView(const Manager&) {
    // Each manager begin is counted so that the matching end can be told apart from a stray one.
    ++_managerHolds;
    beginProgressViewPanel();
}

void CMobileOfficeController::endProgressView(const Manager&) {
    // An end without a counted begin is ignored, so the screen's panel is never ended more often
    // than the manager began it.
    if (_managerHolds == 0) return;
    --_managerHolds;
    endProgressViewPanel();
}

void CMobileOfficeController::holdProgressView(const Manager&, double delayTime) {
    // Asked on the manager's thread; the panel is the main thread's.
    MainThreadHold self(me());
    dispatchMainQueueAsync(
        [self, delayTime] { self->setProgressViewPanelReleaseDelayTime(delayTime); });
}

std::shared_ptr<CMobileOfficeController> CMobileOfficeController::me() {
    // static_pointer_cast does no check; it relies on self() being this controller.
    return std::static_pointer_cast<CMobileOfficeController>(self());
}

std::shared_ptr<CFoldList> CMobileOfficeController::foldList() const {
    // Yields null while the table is not a CFoldList, for example before createCustomTableView;
    // callers check for that.
    return std::dynamic_pointer_cast<CFoldList>(m_ctable);
}

void CMobileOfficeController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    auto context = CContext::GetContext();
    // Without a context the enterprise number stays 0.
    _nEnterprisenumber = context ? context->m_nEnterprisenumber() : 0;
    _bm = std::make_shared<CBusinessMessageManager>();
    // The delegate is held weakly, so the manager does not keep the screen alive.
    _bm->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(
        std::static_pointer_cast<CBusinessDataRequestManagerDelegate>(me())));
    _bm->setProgressViewReleaseDelayTime(kProgressReleaseDelay);
    createNavigationBar(Value(kTitle), "", "菜单");
    createCustomTableView(CustomTableViewFoldList);
    if (auto list = foldList()) {
        list->setTag(1000);
        list->setTableViewCellaccessoryType(1);
        list->setM_bCanEdit(false);
        list->setM_cellselectedimage(UIImage::imageNamed("tbv_sectionheadbg.png"));
    }
    // An empty catalogue until the first load, so an early ShowTable shows no rows.
    _da = std::make_shared<CDoubleArray>();
    MainThreadHold self(me());
    // The first fetch runs off the main thread; its result comes back through LoadData's
    // main-queue block.
    COperationQueueShell::AddOperationWithBlock([self] { self->LoadData(); });
}

void CMobileOfficeController::viewControllerWillDestoryAppear() {
    // Stops the manager's work when the screen goes away.
    if (_bm) _bm->terminateService();
}

void CMobileOfficeController::touchProgressViewPanel(CProgressViewPanel&) {
    // Touching the panel also stops the manager's work.
    if (_bm) _bm->terminateService();
}

int32_t CMobileOfficeController::ModifyDataSourceDefine() {
    std::shared_ptr<NSError> error;
    // The error is dropped; callers use only the result code and give up on kNotCompleted.
    return _bm->ModifyDataSourceDefine(_nEnterprisenumber, std::nullopt, &error);
}

void CMobileOfficeController::LoadData() {
    bool local = false;
    bool isswitch = true;
    // Asks the manager whether a local copy will do and whether to switch; both flags feed the
    // download.
    _bm->IsUpdateAffair(_nEnterprisenumber, &local, &isswitch);
    // The data source definition is refreshed only when the catalogue is not local, and the load
    // stops if that is not completed.
    if (!local && ModifyDataSourceDefine() == GatewayResultCode::kNotCompleted) return;
    std::shared_ptr<CDoubleArray> catalogue;
    std::shared_ptr<NSError> error;
    const int32_t result = _bm->DownLoadAffaitList(_nEnterprisenumber, local, isswitch, false,
                                                   &catalogue, nullptr, &error);
    if (result != GatewayResultCode::kSuccess) return;
    MainThreadHold self(me());
    // The catalogue is captured by value, and the categories and rows change on the main thread
    // only.
    dispatchMainQueueAsync([self, catalogue] {
        self->ReSetMenuDicWith(catalogue);
        self->ShowTable(true);
    });
}

void CMobileOfficeController::showError(int32_t result, const std::shared_ptr<NSError>& error) {
    // kNotCompleted shows nothing. A server error with an error object shows its domain; anything
    // else shows the timeout text.
    if (result == GatewayResultCode::kNotCompleted) return;
    const std::string message = result == GatewayResultCode::kServerError && error
                                    ? error->domain()
                                    : std::string(kCatalogueTimeout);
    dispatchMainQueueAsync([message] { UIAlertViewExtend::showErrorMsg(message); });
}

void CMobileOfficeController::RefreshAffairsListOnThread() {
    beginProgressViewPanel("更新目录");
    std::shared_ptr<CDoubleArray> catalogue;
    std::shared_ptr<NSError> error;
    const int32_t result =
        _bm->DownLoadAffaitList(_nEnterprisenumber, false, true, true, &catalogue, nullptr, &error);
    // The panel is ended before the result is checked, so it also closes when the fetch fails.
    endProgressViewPanel();
    if (result != GatewayResultCode::kSuccess) {
        showError(result, error);
        return;
    }
    MainThreadHold self(me());
    dispatchMainQueueAsync([self, catalogue] {
        self->ReSetMenuDicWith(catalogue);
        self->ShowTable(true);
    });
}

void CMobileOfficeController::DownLoadAffairOnThread() {
    beginProgressViewPanel("更新表单");
    std::shared_ptr<CDoubleArray> catalogue;
    // Receives the ids of the forms the download reports as new or changed.
    ObjectArray<CGUID> changed;
    std::shared_ptr<NSError> error;
    const int32_t result = _bm->DownLoadAffaitList(_nEnterprisenumber, false, true, true,
                                                   &catalogue, &changed, &error);
    MainThreadHold self(me());
    if (result != GatewayResultCode::kSuccess) {
        endProgressViewPanel();
        return;
    }
    // The new categories are applied before the forms load, while the table itself is redrawn only
    // after the loop.
    dispatchMainQueueAsync([self, catalogue] { self->ReSetMenuDicWith(catalogue); });
    size_t loaded = 0;
    const size_t total = changed.size();
    if (total > 0) {
        // The screen's own panel counts the forms; the manager keeps its panel off meanwhile.
        _bm->setMaskOffProgressView(true);
        setProgressViewPanelText(formsProgressText(0, total));
        for (const auto& id : changed) {
            // A null id is skipped without counting, so it keeps loaded below total and suppresses
            // the done message.
            if (!id) continue;
            // From this queue thread a load answers before it returns, or never: a client that
            // went offline meanwhile loads nothing. No answer counts as a form not loaded.
            std::optional<int32_t> answer;
            const uint32_t accepted = _bm->GetBusiness(
                _nEnterprisenumber, id->guid(), false, false,
                [&answer](int32_t code, const std::shared_ptr<CWorkflowObj>&,
                          const CBusinessMessageManager::ErrorPtr&) { answer = code; });
            // A refused request ends the loop; the manager's panel is still switched back on
            // below.
            if (accepted == CDataOperationManager::kRequestRefused) break;
            if (!answer) continue;
            const int32_t code = *answer;
            // Not completed ends the loop, and any other failure code just leaves that form
            // uncounted.
            if (code == GatewayResultCode::kNotCompleted) break;
            if (code == GatewayResultCode::kSuccess)
                setProgressViewPanelText(formsProgressText(++loaded, total));
        }
        _bm->setMaskOffProgressView(false);
    }
    endProgressViewPanel();
    // True when every changed form loaded, and also when none changed (0 == 0). With 5 changed and
    // 4 loaded, no message shows.
    const bool all = loaded == total;
    dispatchMainQueueAsync([self, all] {
        self->ShowTable(true);
        if (all) UIAlertViewExtend::showInfoMsg(kFormsDone);
    });
}

void CMobileOfficeController::barRightBtnClick(Object*) {
    // Held weakly, so a sheet still open does not keep the screen alive.
    std::weak_ptr<CMobileOfficeController> weak = me();
    CActionSheetView::actionSheetViewWithTitle(
        "", "取消", {"更新表单", "更新目录"}, [weak](unsigned index) {
            if (auto self = weak.lock()) self->actionSheetDidDismissWithButtonIndex(index);
        });
}

void CMobileOfficeController::actionSheetDidDismissWithButtonIndex(unsigned index) {
    // Only buttons 0 and 1 start work; any other index is ignored.
    if (index > 1) return;
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock([self, index] {
        // Both actions first refresh the data source definition on the queue and stop if that is
        // not completed.
        if (self->ModifyDataSourceDefine() == GatewayResultCode::kNotCompleted) return;
        if (index == 0)
            self->DownLoadAffairOnThread();
        else
            self->RefreshAffairsListOnThread();
    });
}

void CMobileOfficeController::ReSetMenuDicWith(const std::shared_ptr<CDoubleArray>& catalogue) {
    // A null catalogue changes nothing.
    if (!catalogue) return;
    // The whole catalogue is kept apart from the current category because row selection hands it
    // to the affair browser.
    _allDA = catalogue;
    auto table = ReSetMenuDicWith(*catalogue);
    _menuObjDic = std::move(table.directories);
    _menuTitleArray = std::move(table.titles);
    const auto index = currentIndexAfterRebuild(_menuTitleArray, _currentMenuTitle,
                                                static_cast<size_t>(_menuIndex));
    if (index) {
        _menuIndex = static_cast<int32_t>(*index);
        _da = _menuObjDic[_menuTitleArray[*index]];
    } else {
        // No categories: the index resets and _da becomes null, so ShowTable shows no rows.
        _menuIndex = 0;
        _da = nullptr;
    }
    setUpNavigationBar();
}

const std::shared_ptr<CPopupMenuView>& CMobileOfficeController::popupMenuView() {
    if (!_popupMenu) {
        // Anchored on the left bar item's custom view when there is one.
        _popupMenu = std::make_shared<CPopupMenuView>(
            std::weak_ptr<CPopupMenuViewDelegate>(
                std::static_pointer_cast<CPopupMenuViewDelegate>(me())),
            lbtnItem() ? lbtnItem()->customview() : nullptr);
        _popupMenu->setBackgroundColor(UIColor::clearColor());
    }
    return _popupMenu;
}

void CMobileOfficeController::setUpNavigationBar() {
    const auto title = titleForCategories(_menuTitleArray);
    const auto& bar = navBar();
    const auto& centre = centerItem();
    // Two or more categories: the centre title is hidden and the drop-down, made once and centred
    // in the bar, shows the current category. Its text uses the skin's title colour, else white.
    if (!title) {
        if (centre && centre->customview()) centre->customview()->setHidden(true);
        if (!_dropdowntipbtn) {
            const CGFloat height = bar ? bar->bounds().size.height : kNavigationBarHeight;
            _dropdowntipbtn =
                std::make_shared<CDropdownTipButton>(CGRectMake(0, 0, kDropdownWidth, height), 0);
            _dropdowntipbtn->setDelegate(std::weak_ptr<CDropdownTipButtonDelegate>(
                std::static_pointer_cast<CDropdownTipButtonDelegate>(me())));
            std::shared_ptr<UIColor> color;
            if (auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin())
                color = skin->titleColor();
            _dropdowntipbtn->textLabel()->setTextColor(color ? color : UIColor::whiteColor());
            if (bar) {
                const CGRect bounds = bar->bounds();
                _dropdowntipbtn->setCenter(
                    CGPointMake(bounds.size.width / 2, bounds.size.height / 2));
                bar->addSubview(_dropdowntipbtn);
            }
        }
        // _menuIndex is in range here because the rebuild or the menu set it from the current
        // titles. Recording the name lets a later rebuild find the same category even when its
        // position moved.
        _currentMenuTitle = _menuTitleArray[static_cast<size_t>(_menuIndex)];
        _dropdowntipbtn->setText(*_currentMenuTitle, false);
        popupMenuView()->setTitles(_menuTitleArray);
        return;
    }
    // Without a drop-down the current name is dropped, so the next rebuild falls back to the kept
    // index.
    _currentMenuTitle.reset();
    if (_popupMenu) {
        // Delegates are cleared before the popup and drop-down are released, so neither calls back
        // afterwards.
        _popupMenu->setDelegate({});
        _popupMenu->dismiss();
        _popupMenu.reset();
    }
    if (_dropdowntipbtn) {
        _dropdowntipbtn->setDelegate({});
        _dropdowntipbtn->removeFromSuperview();
        _dropdowntipbtn.reset();
    }
    if (centre && centre->customview()) centre->customview()->setHidden(false);
    setNavigationBarTitle(*title);
}

void CMobileOfficeController::dropdownTipButtonClick(CDropdownTipButton&) {
    if (_menuTitleArray.empty()) return;
    const auto& menu = popupMenuView();
    // Titles are reset only when they differ from the current categories.
    if (menu->titles() != _menuTitleArray) menu->setTitles(_menuTitleArray);
    menu->show();
}

void CMobileOfficeController::popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu,
                                                                 unsigned index) {
    // Picking the shown category, or an index beyond the list, only closes the menu.
    if (static_cast<int32_t>(index) == _menuIndex || index >= _menuTitleArray.size()) {
        menu.dismiss();
        return;
    }
    _menuIndex = static_cast<int32_t>(index);
    _currentMenuTitle = _menuTitleArray[index];
    _da = _menuObjDic[_menuTitleArray[index]];
    menu.dismiss();
    // The drop-down text is animated because the user chose it.
    if (_dropdowntipbtn) _dropdowntipbtn->setText(*_currentMenuTitle, true);
    ShowTable(true);
}

void CMobileOfficeController::ShowTable(bool show) {
    auto list = foldList();
    // show false does nothing, and neither does a missing fold list.
    if (!show || !list) return;
    list->ResetHead();
    list->setM_bShowheadsection(true);
    const int32_t count = _da ? _da->Size() : 0;
    for (int32_t i = 0; i < count; ++i) {
        Value key, value;
        _da->GetAt(i, key, value);
        auto directory = key.objectAs<CDirectoryObj>();
        const Array* forms = value.array();
        if (!directory || !forms) continue;
        const std::string name = directory->szNodename().value_or("");
        // A nameless directory is shown only as the sole entry, and then without a section header;
        // otherwise it is skipped.
        if (name.empty()) {
            if (count != 1) continue;
            list->setM_bShowheadsection(false);
        } else if (isHiddenDirectoryName(name)) {
            continue;
        }
        list->AddHead(name);
        for (const auto& entry : *forms) {
            auto form = entry.objectAs<CWorkflowObj>();
            if (!form || form->bHidden()) continue;
            Dictionary attrs;
            // The form's id and creation time ride in the row's attributes for WorkflowImage and
            // row selection.
            attrs.set("workflowid", Value(std::make_shared<CGUID>(form->workflowid())));
            if (form->dtCreatetime()) attrs.set("createtime", Value(*form->dtCreatetime()));
            list->AddLastHeadSub(form->szWorkflowname().value_or(""), attrs);
        }
    }
    list->reloadData();
    // A single section is opened straight away.
    if (list->m_arHead().size() == 1) list->ExpandFoldItem(0);
}

std::shared_ptr<UIImage> CMobileOfficeController::WorkflowImage(const Dictionary& attrs) {
    auto list = foldList();
    // Icons are given only for the accessory type set up in viewDidLoad.
    if (!list || list->tableViewCellaccessoryType() != 1) return nullptr;
    const Value* id = attrs.find("workflowid");
    auto guid = id ? id->objectAs<CGUID>() : nullptr;
    auto context = CContext::GetContext();
    if (!guid || !context) return nullptr;
    // The icon sits under the user path by enterprise number and the lowercase form id; a missing
    // file gives no icon.
    const std::string path = context->m_szUserpath() + "/ent/" +
                             std::to_string(_nEnterprisenumber) + "/topic/affair/" +
                             guid->toLowString() + ".png";
    if (!FileManager::fileExists(path)) return nullptr;
    return UIImage::imageWithContentsOfFile(path);
}

void CMobileOfficeController::FoldListAttrsDidSelectRowAtIndexPath(CFoldList& list,
                                                                   const Dictionary& attrs,
                                                                   const NSIndexPath& indexPath) {
    list.UITableView::deselectRowAtIndexPath(indexPath, true);
    if (list.tableViewCellaccessoryType() != 1) return;
    auto param = std::make_shared<CSwitchViewParamForRT>();
    // The previous view id is this view's tag when a previous id is set, else the fixed 40000.
    param->setPrevVclID(prevVclID() != 0 ? static_cast<int32_t>(view()->tag()) : 40000);
    if (const Value* id = attrs.find("workflowid"))
        if (auto guid = id->objectAs<CGUID>()) param->setGuid(guid->guid());
    if (const Value* created = attrs.find("createtime"))
        if (const Date* date = created->date()) param->setM_workflowcreatedate(*date);
    auto context = CContext::GetContext();
    param->setM_nEnterprisenumber(context ? context->m_nEnterprisenumber() : 0);
    // The browser receives the whole catalogue, not only the current category.
    param->setM_da(_allDA);
    if (auto container = superViewController())
        container->switchViewNext(kAffairBrowserViewID, param);
}
