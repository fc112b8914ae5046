#pragma once
// Map tiles: squares of kMapTileSize points at whole zoom levels, drawn from the loaded
// vector maps, and a cache of the tiles drawn (least recently used go first), bounded both
// by a count and by the bytes of its pixels: between whole levels every zoom draws tiles at a
// scale of its own, up to 4 MiB a tile on a 2x screen, so a bound by count alone held
// hundreds of megabytes after a few pinches and the locating zoom.
//
// Tile (z, x, y) covers the map points [x, x + 1) × [y, y + 1) times kMapWorldSize / 2^z.
// A tile shows land, water, green, building blocks (from zoom 14), roads by class (side
// streets from 14, lanes from 15) with widths growing with the zoom, road names (from 15)
// and district names (12 to 14). A tile no map reaches into (its bounds or anything it
// draws beyond them) is plain land with a faint grid.
// Drawing depends on nothing but the maps and the arguments, so tiles compare across runs.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "CGImage.h"

class MapData;

inline constexpr double kMapTileSize = 256;

// Draws one tile at a scale (pixels per point), rounded so that the tile is a whole number
// of pixels wide; null for a scale that is not positive.
CGImageRef MapDrawTile(int zoom, long x, long y, double scale,
                       const std::vector<std::shared_ptr<const MapData>>& maps);

// Threads: any (the map views use it on the main thread).
class MapTileCache {
public:
    // Enough for two screens of tiles at any zoom on a 2x screen.
    static constexpr size_t kDefaultByteLimit = size_t(32) << 20;

    explicit MapTileCache(size_t capacity = 256, size_t byteLimit = kDefaultByteLimit);
    // The cache the map views share. It empties on the application's memory warning.
    static std::shared_ptr<MapTileCache> shared();

    // The tile, drawn now when the cache lacks it. Forgets every tile once the loaded maps
    // change.
    CGImageRef tile(int zoom, long x, long y, double scale);
    size_t count() const;
    size_t capacity() const { return m_capacity; }
    // The pixel bytes of the tiles held, and their bound. The tile just drawn is kept even
    // when it alone passes the bound.
    size_t bytes() const;
    size_t byteLimit() const { return m_byteLimit; }
    // Tiles drawn since the cache was made (hits do not count).
    size_t tilesDrawn() const;
    void clear();

private:
    struct Key {
        int zoom;
        long x, y;
        int scale100;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<long>()(k.x * 73856093L ^ k.y * 19349663L ^ k.zoom * 83492791L ^
                                     k.scale100);
        }
    };
    using Entry = std::pair<Key, CGImageRef>;
    static size_t bytesOf(const CGImageRef& image);

    mutable std::mutex m_mutex;
    size_t m_capacity;
    size_t m_byteLimit;
    size_t m_bytes = 0;
    size_t m_drawn = 0;
    uint64_t m_generation = 0;
    std::list<Entry> m_order;  // most recent first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_index;
};
