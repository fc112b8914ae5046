/*
 * Keeps the enterprise's organisation nodes in one flat array and presents them as a stack of list
 * levels. viewDidLoad makes the first level, sets up the contact manager and reads the stored tree
 * straight into ServiceResult. A pull on any level runs RefreshEntorg, which refreshes the tree
 * and the contacts on an operation queue and hands the outcome to ServiceResult on the main queue.
 * openNode pushes levels and switchViewPrev pops them; both work from m_arEntotg, and children are
 * found through FindNextNodecode. While a refresh runs, the manager's pull-refresh notices are
 * passed on to the levels.
 */
#include "COrganizationBrowserController.h"

#include <algorithm>

#include "CAlertView.h"
#include "CContext.h"
#include "COperationQueueShell.h"
#include "COrganizationController.h"
#include "Dispatch.h"

namespace {

// Splits a code at every dot, keeping empty parts. For example, "1.1.2" gives ["1","1","2"], ""
// gives [""] and "1." gives ["1",""].
std::vector<std::string> orgBrowserComponents(const std::string& code) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = code.find('.', start);
        parts.push_back(
            code.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Returns 0 when there is no context.
int32_t orgBrowserEnterprise() {
    auto context = CContext::GetContext();
    return context ? context->m_nEnterprisenumber() : 0;
}

}  // namespace

ObjectArray<CEntOrg> COrganizationBrowserController::FindNextNodecode(
    const std::optional<std::string>& parent, const ObjectArray<CEntOrg>& input) {
    // Null entries are skipped in both modes.
    ObjectArray<CEntOrg> found;
    std::vector<std::string> own;
    if (parent) own = orgBrowserComponents(*parent);
    for (const auto& node : input) {
        if (!node) continue;
        if (parent) {
            const auto parts = orgBrowserComponents(node->szNodecode());
            if (parts.size() != own.size() + 1 ||
                !std::equal(own.begin(), own.end(), parts.begin()))
                continue;
        }
        found.push_back(node);
    }
    // The sort compares whole codes as text, and the stable sort keeps input order for equal
    // codes.
    std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
        return x->szNodecode() < y->szNodecode();
    });
    return found;
}

COrganizationBrowserController::COrganizationBrowserController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

COrganizationBrowserController::~COrganizationBrowserController() {
    // Stops the manager's service so it does no more work for a browser that is gone.
    if (m_enc) m_enc->terminateService();
}

std::shared_ptr<COrganizationController> COrganizationBrowserController::makeLevel(
    const ParamPtr& param) {
    // Each level fills the browser's bounds and holds the browser only weakly.
    auto level = std::make_shared<COrganizationController>(view()->bounds(), param);
    level->setBrowser(std::static_pointer_cast<COrganizationBrowserController>(self()));
    // Calls view() so the level's view exists before callers tag it and set its list.
    level->view();
    return level;
}

void COrganizationBrowserController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    auto first = makeLevel(nullptr);
    // The first level's previous id is this screen's id, so its back button reaches the branch of
    // switchViewPrev that leaves the tree.
    first->setPrevVclID(kViewId);
    first->view()->setTag(kFirstLevelTag);
    addViewController(first);
    // The manager reports to the browser only while a refresh lets it (RefreshEntorg).
    m_enc = std::make_shared<CEntContactMessageManager2>();
    // The mask stays on outside a refresh; RefreshEntorg lifts it for the length of a pull.
    m_enc->setMaskOffProgressView(true);
    // The browser registers as the manager's delegate through its
    // CBusinessDataRequestManagerDelegate base.
    m_enc->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(
        std::static_pointer_cast<CBusinessDataRequestManagerDelegate>(
            std::static_pointer_cast<COrganizationBrowserController>(self()))));
    std::optional<ObjectArray<CEntOrg>> tree;
    std::shared_ptr<NSError> error;
    // The stored tree is read synchronously on the main thread while the view loads.
    const int32_t result = m_enc->GetEntOrgNodecode(orgBrowserEnterprise(), &tree, &error);
    ServiceResult(result, tree, error);
}

std::vector<std::shared_ptr<COrganizationController>> COrganizationBrowserController::levels() {
    std::vector<std::shared_ptr<COrganizationController>> found;
    // Only child screens that are levels are collected; other child screens, such as a progress
    // panel, are left out.
    enumFindViewController([&](const Ptr& screen) {
        if (auto level = std::dynamic_pointer_cast<COrganizationController>(screen))
            found.push_back(level);
    });
    return found;
}

void COrganizationBrowserController::ServiceResult(
    int32_t result, const std::optional<ObjectArray<CEntOrg>>& output,
    const std::shared_ptr<NSError>& protocolerror) {
    // An empty tree read from an empty store answers 0: the first level then stays empty.
    if (result != 1 && result != 0) {
        // Any result other than 0 and 1 is an error. The message is the error's domain, or the
        // timeout text when the domain is empty or there is no error.
        const std::string text = protocolerror ? protocolerror->domain() : std::string();
        UIAlertViewExtend::showErrorMsg(text.empty() ? "网络连接超时！" : text);
        return;
    }
    // Result 0 changes nothing: the levels and the stored tree stay as they were.
    if (result != 1) return;
    // Drops every level above the first, so the walk starts again from the first level.
    removeViewControllerToEndFromViewTag(kFirstLevelTag);
    m_arEntotg = output.value_or(ObjectArray<CEntOrg>{});
    // An empty tree leaves the first level showing its old list, because the new list is never
    // set.
    if (m_arEntotg.empty()) return;
    auto first = std::dynamic_pointer_cast<COrganizationController>(
        findViewControllerWithViewTag(kFirstLevelTag));
    if (!first) return;
    first->view()->setFrame(view()->bounds());
    first->view()->setHidden(false);
    first->setNavigationBarItemsAlpha(1);
    // The first node in text order is taken as the top node, e.g. "1" sorts before "1.1". The
    // first level lists that node's direct children, under its name.
    const auto all = FindNextNodecode(std::nullopt, m_arEntotg);
    const auto& top = all.front();
    first->setListContent(FindNextNodecode(top->szNodecode(), m_arEntotg));
    first->setNavigationBarTitle(top->szNodename());
    first->reloadTable();
}

bool COrganizationBrowserController::openNode(int32_t vclId, const ParamPtr& param) {
    // The node travels in the parameter's dictionary under key "1", as didSelectRowAtIndexPath
    // stores it.
    auto node = param && param->qdParam()
                    ? param->qdParam()->getValueForKey(Value("1")).objectAs<CEntOrg>()
                    : nullptr;
    if (!node) return false;
    auto children = FindNextNodecode(node->szNodecode(), m_arEntotg);
    // A leaf returns false, and the calling level then opens the address book instead.
    if (children.empty()) return false;
    auto level = makeLevel(param);
    // The caller passes its own tag plus one, so the level opened from 440000 is tagged 440001.
    level->view()->setTag(vclId);
    level->setListContent(std::move(children));
    level->setNavigationBarTitle(node->szNodename());
    level->reloadTable();
    addViewController(level);
    animationShowViewController(VclSwitchAnimationNext, {}, {});
    return true;
}

void COrganizationBrowserController::switchViewNext(int32_t vclId, const ParamPtr& param) {
    // The result is ignored here; a leaf simply opens nothing.
    openNode(vclId, param);
}

void COrganizationBrowserController::switchViewPrev(int32_t vclId, const ParamPtr& param) {
    if (vclId == kViewId) {
        // Id 430000 leaves the tree: the container goes back to the screen this browser was opened
        // from.
        if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
        return;
    }
    // Indexes among the levels only: the progress panel of a refresh lies above them until
    // it has faded out, and it is neither what slides away nor where the slide ends.
    const auto screens = screenViews();
    int index = kNotFound;
    for (size_t i = 0; i < screens.size() && index == kNotFound; ++i)
        if (screens[i]->tag() == vclId) index = static_cast<int>(i);
    // An id that matches no screen does nothing.
    if (index == kNotFound) return;
    // The slide always starts from the top screen.
    const int current = static_cast<int>(screens.size()) - 1;
    std::weak_ptr<COrganizationBrowserController> weak =
        std::static_pointer_cast<COrganizationBrowserController>(self());
    animationShowViewController(VclSwitchAnimationPrev, screens, current, index, {},
                                [weak, vclId, param](const auto&) {
                                    auto self = weak.lock();
                                    if (!self) return;
                                    // Once the slide ends, the levels above the target are
                                    // dropped, and the target level gets the back call. A browser
                                    // destroyed during the slide does neither.
                                    self->removeViewControllerToEndFromViewTag(vclId);
                                    if (auto level = self->findViewControllerWithViewTag(vclId))
                                        level->switchViewPrev(vclId, param);
                                });
}

void COrganizationBrowserController::RefreshEntorg() {
    // The flag is set atomically, so a second pull while one is running returns at once. It is
    // cleared only in the main-queue block below.
    if (m_refreshing.exchange(true)) return;
    COperationQueueShell::InitOperationQueue();
    std::weak_ptr<COrganizationBrowserController> weak =
        std::static_pointer_cast<COrganizationBrowserController>(self());
    // The block keeps its own reference to the manager, so the manager outlives the refresh even
    // if the browser is destroyed.
    auto manager = m_enc;
    COperationQueueShell::AddOperationWithBlock([weak, manager] {
        // Lifts the mask so the manager's pull-refresh notices reach the browser during this
        // refresh.
        manager->setMaskOffProgressView(false);
        if (auto self = weak.lock()) self->beginProgressViewPanel();
        manager->pullRefreshViewBegin();
        const int32_t ent = orgBrowserEnterprise();
        std::optional<ObjectArray<CEntOrg>> tree;
        std::shared_ptr<NSError> error;
        int32_t result = manager->RefreshEntOrgNodecode(ent, &tree, &error);
        // Contacts are refreshed only after a successful, non-empty tree refresh, and their result
        // replaces the tree's result. If the tree refresh gives 1 but the contacts refresh fails,
        // ServiceResult shows the error and the new tree is not applied.
        if (result == 1 && tree && !tree->empty()) {
            auto context = CContext::GetContext();
            // The root node code depends on whether the user is on a multi-user gateway.
            const std::string root = context && context->m_bMultiUserGateway() ? "A0" : "1.1";
            result = manager->RefreshEntContactsInfo(ent, root, &error);
        }
        // The result, the tree and the error are copied into the block and applied on the main
        // queue, along with closing the panel and clearing the flag.
        DispatchQueue::main()->async([weak, result, tree, error] {
            auto self = weak.lock();
            if (!self) return;
            self->ServiceResult(result, tree, error);
            self->endProgressViewPanel();
            self->m_refreshing = false;
        });
        // These steps run on the queue right after the hand-off and do not wait for the main-queue
        // block.
        manager->pullRefreshViewEnd();
        manager->setMaskOffProgressView(true);
    });
}

bool COrganizationBrowserController::respondsTo(CBusinessDataRequestManagerDelegate::Op op) const {
    using Op = CBusinessDataRequestManagerDelegate::Op;
    // Answers yes only for the four pull-refresh notices, so no other manager callback reaches the
    // browser.
    return op == Op::beginPullRefreshView || op == Op::beginPullRefreshViewFuncationName ||
           op == Op::endPullRefreshView || op == Op::endPullRefreshViewFuncationName;
}

void COrganizationBrowserController::beginPullRefreshView(const Manager& manager) {
    const auto all = levels();
    // Only the top level, which is the one pulled, shows its header turning.
    if (!all.empty()) all.back()->beginPullRefreshView(manager);
}

void COrganizationBrowserController::beginPullRefreshView(const Manager& manager,
                                                          const std::string&) {
    beginPullRefreshView(manager);
}

void COrganizationBrowserController::endPullRefreshView(const Manager& manager) {
    // Every level's header is closed, whichever level was pulled.
    for (const auto& level : levels()) level->endPullRefreshView(manager);
}

void COrganizationBrowserController::endPullRefreshView(const Manager& manager,
                                                        const std::string&) {
    endPullRefreshView(manager);
}

void COrganizationBrowserController::viewControllerDidTapReAppear() {
    CViewBaseViewController::viewControllerDidTapReAppear();
    // Appearing and disappearing are passed on to the top child screen only.
    if (auto top = getTopViewController()) top->viewControllerDidMoveLeftToCenter();
}

void COrganizationBrowserController::viewControllerDidTapDisappear() {
    CViewBaseViewController::viewControllerDidTapDisappear();
    if (auto top = getTopViewController()) top->viewControllerWillMoveCenterToLeft();
}
