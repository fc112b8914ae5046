/*
 * Backs the skin registry with a fixed array of eight shared slots indexed by type code.
 * Registration builds or takes a skin, checks its dynamic type against the kind makeSkin gives for
 * that code, and stores a copy made by copySkin. The typed getters then downcast the slot with
 * static_pointer_cast, which the type check makes valid. The launch set-up fills four of the slots
 * through the block overload.
 */
#include "CUIStyleSkinManager.h"

#include <array>

#include "UIColorExtend.h"
#include "UIImageExtend.h"

namespace {

// This is a function-local static, built on first call with all eight slots empty; there is no
// lock around it.
std::array<std::shared_ptr<CUIStyleSkin>, UIStyleSkinTypeCount>& slots() {
    static std::array<std::shared_ptr<CUIStyleSkin>, UIStyleSkinTypeCount> s;
    return s;
}

// A fresh skin of the code's kind with its defaults; none for a code that names no kind.
std::shared_ptr<CUIStyleSkin> makeSkin(UIStyleSkinType type) {
    // This is the only mapping from code to kind: the type check at registration and the casts in
    // the launch blocks both depend on it.
    switch (type) {
        case UIStyleSkinTypeNavigationBar:
            return std::make_shared<CNavigationBarStyleSkin>();
        case UIStyleSkinTypeSTSegmented:
            return std::make_shared<CSTSegmentedStyleSkin>();
        case UIStyleSkinTypeCustomSearchBar:
            return std::make_shared<CCustomSearchBarStyleSkin>();
        case UIStyleSkinTypeCustomTableView:
            return std::make_shared<CCustomTableViewStyleSkin>();
        case UIStyleSkinTypeRefreshHeaderView:
            return std::make_shared<CRefreshHeaderViewStyleSkin>();
        case UIStyleSkinTypeEmbeddedViewController:
            return std::make_shared<CEmbeddedViewControllerStyleSkin>();
        case UIStyleSkinTypePanToPrevViewController:
            return std::make_shared<CPanToPrevViewControllerStyleSkin>();
        case UIStyleSkinTypeTabView:
            return std::make_shared<CTabViewStyleSkin>();
        default:
            return nullptr;
    }
}

template <class Kind>
std::shared_ptr<Kind> slot(UIStyleSkinType type) {
    // There is no bounds check here; every caller passes one of the named codes below 8, and an
    // unregistered slot yields an empty pointer.
    return std::static_pointer_cast<Kind>(slots()[type]);
}

}  // namespace

void CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinType type, const FillBlock& complete) {
    // Code 9, say, makes nothing and returns before the block is called.
    auto skin = makeSkin(type);
    if (!skin) return;
    if (complete) complete(*skin);
    // What the block filled is copied again when stored, so a reference kept by the block reaches
    // the discarded original, not the slot.
    initUIStyleSkin(type, skin);
}

void CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinType type,
                                          const std::shared_ptr<CUIStyleSkin>& skin) {
    // The code check comes first, so makeSkin below always returns a skin and probe can be
    // dereferenced.
    if (type >= UIStyleSkinTypeCount || !skin) return;
    // The copy is made through the code's own kind: a skin of another kind would leave the
    // slot holding something its readers cannot use.
    const auto probe = makeSkin(type);
    const CUIStyleSkin& made = *probe;
    const CUIStyleSkin& given = *skin;
    // typeid of references gives dynamic types, so only an exact match passes: a CTabViewStyleSkin
    // offered under code 0 leaves the slot unchanged, as would a subclass of
    // CNavigationBarStyleSkin.
    if (typeid(made) != typeid(given)) return;
    // copySkin dispatches on the given skin's own type, so the stored object is of the checked
    // kind.
    slots()[type] = skin->copySkin();
}

std::shared_ptr<CNavigationBarStyleSkin> CUIStyleSkinManager::getNavigationBarStyleSkin() {
    return slot<CNavigationBarStyleSkin>(UIStyleSkinTypeNavigationBar);
}
std::shared_ptr<CSTSegmentedStyleSkin> CUIStyleSkinManager::getSTSegmentedStyleSkin() {
    return slot<CSTSegmentedStyleSkin>(UIStyleSkinTypeSTSegmented);
}
std::shared_ptr<CCustomSearchBarStyleSkin> CUIStyleSkinManager::getCustomerBarBarStyleSkin() {
    return slot<CCustomSearchBarStyleSkin>(UIStyleSkinTypeCustomSearchBar);
}
std::shared_ptr<CCustomTableViewStyleSkin> CUIStyleSkinManager::getCustomerTableViewStyleSkin() {
    return slot<CCustomTableViewStyleSkin>(UIStyleSkinTypeCustomTableView);
}
std::shared_ptr<CRefreshHeaderViewStyleSkin> CUIStyleSkinManager::getRefreshHeaderViewStyleSkin() {
    return slot<CRefreshHeaderViewStyleSkin>(UIStyleSkinTypeRefreshHeaderView);
}
std::shared_ptr<CEmbeddedViewControllerStyleSkin>
CUIStyleSkinManager::getEmbeddedViewControllerStyleSkin() {
    return slot<CEmbeddedViewControllerStyleSkin>(UIStyleSkinTypeEmbeddedViewController);
}
std::shared_ptr<CPanToPrevViewControllerStyleSkin>
CUIStyleSkinManager::getPanToPrevViewControllerStyleSkin() {
    return slot<CPanToPrevViewControllerStyleSkin>(UIStyleSkinTypePanToPrevViewController);
}
std::shared_ptr<CTabViewStyleSkin> CUIStyleSkinManager::getTabViewStyleSkin() {
    return slot<CTabViewStyleSkin>(UIStyleSkinTypeTabView);
}

std::shared_ptr<CUIStyleSkin> CUIStyleSkinManager::UIStyleSkin(UIStyleSkinType type) {
    // Codes of 8 and above fall to the default before any slot is indexed.
    switch (type) {
        case UIStyleSkinTypeNavigationBar:
            return getNavigationBarStyleSkin();
        case UIStyleSkinTypeSTSegmented:
            return getSTSegmentedStyleSkin();
        case UIStyleSkinTypeCustomSearchBar:
            return getCustomerBarBarStyleSkin();
        case UIStyleSkinTypeCustomTableView:
            return getCustomerTableViewStyleSkin();
        case UIStyleSkinTypeRefreshHeaderView:
            return getRefreshHeaderViewStyleSkin();
        case UIStyleSkinTypeEmbeddedViewController:
            return getEmbeddedViewControllerStyleSkin();
        case UIStyleSkinTypePanToPrevViewController:
            return getPanToPrevViewControllerStyleSkin();
        case UIStyleSkinTypeTabView:
            return getTabViewStyleSkin();
        default:
            return nullptr;
    }
}

void CUIStyleSkinManager::resetForTesting() {
    // Resetting drops only the registry's reference; skins already handed to readers stay alive
    // with them.
    for (auto& s : slots()) s.reset();
}

void registerLaunchStyleSkins() {
    // The segmented block sets only fields of the base class, so it needs no cast.
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeSTSegmented, [](CUIStyleSkin& skin) {
        skin.setNormalTextColor(UIColorExtend::colorWithHex(0x72767D));
        skin.setSelectedTextColor(UIColor::whiteColor());
    });
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeNavigationBar, [](CUIStyleSkin& base) {
        // The cast holds because makeSkin made a CNavigationBarStyleSkin for code 0; the same goes
        // for the search bar and refresh header blocks with their codes.
        auto& skin = static_cast<CNavigationBarStyleSkin&>(base);
        skin.setNormalTextColor(UIColorExtend::colorWithHex(0x585D64));
        skin.setSelectedTextColor(UIColor::whiteColor());
        skin.setTitleColor(UIColorExtend::colorWithHex(0x464A50));
        skin.setNavBtnTextColor(UIColorExtend::colorWithHex(0x464A50));
    });
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeCustomSearchBar, [](CUIStyleSkin& base) {
        auto& skin = static_cast<CCustomSearchBarStyleSkin&>(base);
        // The image is loaded and made resizable once, at registration, and copies of the skin
        // share that image object.
        skin.setSearchFieldBorderImage(
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("searchbar_input_bg")));
        skin.setSearchFieldBorderStyle(0);    // no border
        skin.setSearchFieldReturnKeyType(6);  // the search key
    });
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeRefreshHeaderView, [](CUIStyleSkin& base) {
        auto& skin = static_cast<CRefreshHeaderViewStyleSkin&>(base);
        skin.setEndRefreshingImmediately(1);
        skin.setRefreshIndicatorAnimatedType(1);
        skin.setStateTextAlignment(0);  // left
        skin.setHiddenTitle(1);
        skin.setPresentType(1);
        skin.setRefreshingAnimatedType(1);
        skin.setRefreshIndicatorImage(UIImage::imageNamed("refresh_head.png"));
    });
}
