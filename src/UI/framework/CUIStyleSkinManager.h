#pragma once
// The program-wide skin registry: one slot per skin type code. Registering stores a copy
// of the skin, so later changes to the caller's skin do not reach the registry; a slot,
// once filled, holds its skin for the rest of the process (registering again replaces
// it). Readers get the stored skin itself, or none when the type was never registered.
//
// Used on the main thread; the slots have no lock.

#include <functional>
#include <memory>

#include "CUIStyleSkin.h"

class CUIStyleSkinManager {
public:
    using FillBlock = std::function<void(CUIStyleSkin& skin)>;

    // Makes a fresh skin of the code's kind (its defaults applied), lets the block fill it
    // and registers a copy. A code of 8 or more returns at once without calling the block.
    static void initUIStyleSkin(UIStyleSkinType type, const FillBlock& complete);
    // Puts a copy of the skin in the code's slot. Nothing for a code of 8 or more, a nil
    // skin or a skin of another kind.
    static void initUIStyleSkin(UIStyleSkinType type, const std::shared_ptr<CUIStyleSkin>& skin);

    static std::shared_ptr<CNavigationBarStyleSkin> getNavigationBarStyleSkin();
    static std::shared_ptr<CSTSegmentedStyleSkin> getSTSegmentedStyleSkin();
    static std::shared_ptr<CCustomSearchBarStyleSkin> getCustomerBarBarStyleSkin();
    static std::shared_ptr<CCustomTableViewStyleSkin> getCustomerTableViewStyleSkin();
    static std::shared_ptr<CRefreshHeaderViewStyleSkin> getRefreshHeaderViewStyleSkin();
    static std::shared_ptr<CEmbeddedViewControllerStyleSkin> getEmbeddedViewControllerStyleSkin();
    static std::shared_ptr<CPanToPrevViewControllerStyleSkin> getPanToPrevViewControllerStyleSkin();
    static std::shared_ptr<CTabViewStyleSkin> getTabViewStyleSkin();
    // The skin of a code; none for a code of 8 or more.
    static std::shared_ptr<CUIStyleSkin> UIStyleSkin(UIStyleSkinType type);

    // Empties every slot, as at process start (for tests, which share one process).
    static void resetForTesting();
};

// The skins the application registers at launch, right after its window is shown: the
// segmented control (1), the navigation bar (0), the search bar (2) and the pull-to-refresh
// header (4), in that order.
void registerLaunchStyleSkins();
