#pragma once
// The base of the screens that are a wall of tiles: its view holds a tile wall over the
// whole screen with the screen as the wall's delegate. The base answers six empty tiles;
// a screen built on it answers its own tiles, taps and refreshes, and dresses its tiles
// with the six theme colours and icons below.

#include <memory>
#include <string>
#include <vector>

#include "CTileWallView.h"
#include "CViewBaseViewController.h"

class CTileWallViewController : public CViewBaseViewController, public CTileWallViewDelegate {
public:
    static constexpr unsigned kDefaultTileCount = 6;

    explicit CTileWallViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);
    ~CTileWallViewController() override;

    std::string className() const override { return "CTileWallViewController"; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    unsigned numberOfTilesInTileWallView(CTileWallView& wall) override;
    std::shared_ptr<CTileView> tileWallViewTileAtIndex(CTileWallView& wall,
                                                       unsigned index) override;

    // Made when the view loads.
    const std::shared_ptr<CTileWallView>& tileWallView() const { return m_tileWallView; }
    void setTileWallView(std::shared_ptr<CTileWallView> wall) { m_tileWallView = std::move(wall); }
    // Hexadecimal RGB texts ("0x55c6ae", …), made on first read.
    const std::vector<std::string>& tilesThemeColor();
    void setTilesThemeColor(std::vector<std::string> colors) {
        m_tilesThemeColor = std::move(colors);
        m_hasThemeColor = true;
    }
    // Image names ("mothemeiconman", …), made on first read.
    std::vector<std::string>& tilesThemeIconName();
    void setTilesThemeIconName(std::vector<std::string> names) {
        m_tilesThemeIconName = std::move(names);
        m_hasThemeIconName = true;
    }

private:
    std::shared_ptr<CTileWallView> m_tileWallView;
    std::vector<std::string> m_tilesThemeColor;
    std::vector<std::string> m_tilesThemeIconName;
    bool m_hasThemeColor = false;
    bool m_hasThemeIconName = false;
};
