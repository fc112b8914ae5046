/*
 * Base screen that builds a tile wall over its whole view in viewDidLoad and makes itself the
 * wall's delegate. It answers six blank tiles sized to the wall's tile size; the theme colour and
 * icon lists are filled on first read unless they were set before.
 */
#include "CTileWallViewController.h"

CTileWallViewController::CTileWallViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

CTileWallViewController::~CTileWallViewController() {
    // The wall may outlive the controller in the view hierarchy, so it drops its pointer back
    // here.
    if (m_tileWallView) m_tileWallView->setDelegate({});
}

void CTileWallViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    const auto& screenView = view();
    screenView->setBackgroundColor(UIColor::clearColor());
    m_tileWallView = std::make_shared<CTileWallView>(screenView->bounds());
    m_tileWallView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                        UIViewAutoresizingFlexibleHeight);
    // Empty when self() is not a CTileWallViewController, leaving the wall without a delegate.
    m_tileWallView->setDelegate(std::dynamic_pointer_cast<CTileWallViewController>(self()));
    screenView->addSubview(m_tileWallView);
}

void CTileWallViewController::didReceiveMemoryWarning() {
    CViewBaseViewController::didReceiveMemoryWarning();
}

unsigned CTileWallViewController::numberOfTilesInTileWallView(CTileWallView& /*wall*/) {
    return kDefaultTileCount;
}

std::shared_ptr<CTileView> CTileWallViewController::tileWallViewTileAtIndex(CTileWallView& wall,
                                                                            unsigned /*index*/) {
    const CGSize size = wall.tileSize();
    // Made at the origin, as the delegate contract asks; the cell places it.
    return std::make_shared<CTileView>(CGRectMake(0, 0, size.width, size.height));
}

const std::vector<std::string>& CTileWallViewController::tilesThemeColor() {
    // A flag rather than emptiness, so a list set empty by setTilesThemeColor stays empty.
    if (!m_hasThemeColor) {
        m_tilesThemeColor = {"0x55c6ae", "0xf28779", "0x5fa5d4",
                             "0xeec451", "0x88cc6e", "0x5cc2cd"};
        m_hasThemeColor = true;
    }
    return m_tilesThemeColor;
}

std::vector<std::string>& CTileWallViewController::tilesThemeIconName() {
    if (!m_hasThemeIconName) {
        m_tilesThemeIconName = {"mothemeiconman",  "mothemeiconadd", "mothemeiconpic",
                                "mothemeiconbook", "mothemeiconcal", "mothemeiconlist"};
        m_hasThemeIconName = true;
    }
    return m_tilesThemeIconName;
}
