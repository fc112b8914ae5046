#pragma once
// The enterprise topic package: the file that carries an enterprise's look (build number,
// publication time, the form icon map, the login and about backgrounds and up to six tile
// images). Written here for the demo enterprise's package, and reused by tests that need a
// package of their own.
//
// Layout, little-endian, strings GB18030: an item list (int32 count, then each item in an
// object envelope: int8 1, int32 1, int32 body length, body = a dictionary item: int32 0,
// string code, string name, int32 0, string "", string extend code, a missing back-up list);
// then the data blocks (int32 length and the bytes; an empty block is int32 0 and the byte
// 0x30): login background, an unused block, about background, an unused block, the tiles.

#include <cstdint>
#include <string>
#include <vector>

#include "Value.h"

namespace demo {

struct TopicPackageContents {
    int32_t build = 0;
    // "MM/dd/yyyy HH:mm:ss"
    std::string published;
    // form key -> icon name, written "key,icon;key,icon"
    std::vector<std::pair<std::string, std::string>> logos;
    Data loginBackground;
    Data aboutBackground;
    // At most six.
    std::vector<Data> tiles;
    // Further items (code, name) a package may carry; the client ignores them.
    std::vector<std::pair<std::string, std::string>> extraItems;
};

class TopicPackage {
public:
    // The package file. Throws std::invalid_argument for more than six tiles or a text that
    // has no GB18030 form.
    static Data write(const TopicPackageContents& contents);
    // The icon map's text.
    static std::string logoText(const std::vector<std::pair<std::string, std::string>>& logos);
};

// A PNG of this size: a vertical gradient between two colours (0xRRGGBB) with a band of a third
// colour across the middle whose edges fade into the gradient; for the demo's backgrounds and
// tiles. With `iconSet` of 0 or more the
// picture is a tile: every 30-point cell the client cuts an icon from carries a white shape of its
// own (circle, triangle, diamond, cross, ring, lines), starting with shape `iconSet` in the top-left
// cell, so the first icons of the six tiles differ in shape as well as colour.
Data demoPicture(int width, int height, uint32_t top, uint32_t bottom, uint32_t band,
                 int iconSet = -1);

}  // namespace demo
