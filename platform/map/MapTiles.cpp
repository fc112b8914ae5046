/*
 * Renders map tiles as bitmaps from the loaded map data and keeps them in a bounded,
 * most-recently-used cache. MapDrawTile turns a zoom, column and row into a square of map points
 * and fills it with land. For maps whose drawn rectangle meets the tile it paints areas, road
 * casings and fills, district names and road names; with no such map it draws a plain grid.
 * MapTileCache::tile looks tiles up by zoom, position and scale in hundredths, draws a missing one
 * outside its lock, and evicts the least recently used past a count or byte limit; the cache
 * empties when the library's generation changes.
 */
#include "MapTiles.h"

#include <algorithm>
#include <cmath>

#include "CGContext.h"
#include "MapData.h"
#include "NSStringDrawing.h"
#include "NotificationCenter.h"
#include "TextMeasure.h"
#include "UIApplication.h"
#include "UIFont.h"

namespace {

const CGColor kTileLand{0.949, 0.937, 0.914, 1};
const CGColor kTileGrid{0.88, 0.87, 0.85, 1};
const CGColor kTileWater{0.667, 0.827, 0.875, 1};
const CGColor kTileGreen{0.784, 0.890, 0.702, 1};
const CGColor kTileBlock{0.894, 0.871, 0.839, 1};
const CGColor kTileCasing{0.73, 0.71, 0.68, 1};
const CGColor kTileRoad{1, 1, 1, 1};
const CGColor kTileMajor{0.988, 0.839, 0.643, 1};
const CGColor kTileFootway{0.55, 0.62, 0.45, 1};
const CGColor kTileLabel{0.25, 0.25, 0.28, 1};
const CGColor kTileDistrict{0.45, 0.42, 0.50, 1};

// Maps a coordinate into tile points: its map point minus the tile's origin, times tile points per
// map point.
struct TileFrame {
    double originX, originY, pointsPerMapPoint;
    CGPoint at(const CLLocationCoordinate2D& c) const {
        const MapPoint p = MapPointForCoordinate(c);
        return {(p.x - originX) * pointsPerMapPoint, (p.y - originY) * pointsPerMapPoint};
    }
};

void tilePath(CGContext& ctx, const TileFrame& frame,
              const std::vector<CLLocationCoordinate2D>& pts, bool close) {
    ctx.beginPath();
    for (size_t i = 0; i < pts.size(); ++i) {
        const CGPoint p = frame.at(pts[i]);
        if (i == 0) {
            ctx.moveToPoint(p.x, p.y);
        } else {
            ctx.addLineToPoint(p.x, p.y);
        }
    }
    if (close) ctx.closePath();
}

// Road width in points at a zoom; 0 when the class is not drawn there.
double tileRoadWidth(const std::string& roadClass, int zoom) {
    double base = 0;
    int from = 10;
    if (roadClass == "major") {
        base = 9;
    } else if (roadClass == "primary") {
        base = 7;
    } else if (roadClass == "secondary") {
        base = 6;
    } else if (roadClass == "minor") {
        // Minor roads appear from zoom 14 and every unlisted class from 15; the three main classes
        // from 10.
        base = 4, from = 14;
    } else {
        base = 2, from = 15;
    }
    if (zoom < from) return 0;
    // Width doubles per zoom level around zoom 16 and is clamped: primary (base 7) is 7 at zoom
    // 16, 28 clamped to 17.5 at zoom 18, and 7/64 raised to 0.8 at zoom 10.
    return std::clamp(base * std::pow(2.0, zoom - 16), 0.8, base * 2.5);
}

void tileLabel(CGContext& ctx, const std::string& text, CGPoint centre, bool vertical,
               const UIFont& font, const CGColor& color, double tile) {
    if (text.empty()) return;
    // Vertical names stack their characters; either way a label wholly inside the tile only,
    // so that no tile shows half a name.
    std::vector<std::string> glyphs;
    if (vertical) {
        // Splits the name into UTF-8 characters by lead byte: 0xF0 and up starts 4 bytes, 0xE0 up
        // 3, 0xC0 up 2; anything else is taken as one byte.
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0xF0) {
                n = 4;
            } else if (c >= 0xE0) {
                n = 3;
            } else if (c >= 0xC0) {
                n = 2;
            }
            glyphs.push_back(text.substr(i, n));
            i += n;
        }
    }
    const CGSize line = measureTextLine(vertical ? glyphs.front() : text, font);
    const double w = vertical ? line.width : line.width;
    // A vertical label is one character's line height per character tall, all characters sharing
    // the first one's measured size.
    const double h = vertical ? line.height * glyphs.size() : line.height;
    const CGRect box{{centre.x - w / 2, centre.y - h / 2}, {w, h}};
    // A label must lie at least 2 points inside every edge of the tile, or it is not drawn at all.
    if (box.origin.x < 2 || box.origin.y < 2 || box.origin.x + w > tile - 2 ||
        box.origin.y + h > tile - 2)
        return;
    // A halo keeps the name readable over the road.
    const CGColor halo{1, 1, 1, 0.85};
    ctx.setFillColor(halo);
    // The halo reaches 1 point past the text on the left and right.
    ctx.fillRect({{box.origin.x - 1, box.origin.y}, {w + 2, h}});
    if (!vertical) {
        drawText(ctx, text, box, font, color, LineBreakMode::Clip, NSTextAlignment::Center, 1);
        return;
    }
    for (size_t i = 0; i < glyphs.size(); ++i)
        drawText(ctx, glyphs[i], {{box.origin.x, box.origin.y + i * line.height}, {w, line.height}},
                 font, color, LineBreakMode::Clip, NSTextAlignment::Center, 1);
}

}  // namespace

CGImageRef MapDrawTile(int zoom, long x, long y, double scale,
                       const std::vector<std::shared_ptr<const MapData>>& maps) {
    // A whole number of pixels: between zoom levels the scale is anything, and a bitmap
    // rounded up to whole pixels kept a last column and row that nothing painted (black in
    // an opaque bitmap), a dark line at every seam once the tile is laid out on screen.
    if (!(scale > 0) || !std::isfinite(scale)) return nullptr;
    // Rounds the bitmap to whole pixels, never below one: were the tile 256 points, scale 1.3
    // gives 332.8, rounded to 333, so the scale becomes 333/256.
    scale = std::max(1.0, std::round(kMapTileSize * scale)) / kMapTileSize;
    auto ctx = CGContext::createBitmap({kMapTileSize, kMapTileSize}, true, scale);
    if (!ctx) return nullptr;
    // Each zoom level halves the map points one tile spans; at zoom 0 a tile spans the whole
    // world.
    const double span = kMapWorldSize / std::pow(2.0, zoom);
    const TileFrame frame{x * span, y * span, kMapTileSize / span};
    const MapRect tileRect{{x * span, y * span}, {span, span}};
    ctx->setFillColor(kTileLand);
    ctx->fillRect({{0, 0}, {kMapTileSize, kMapTileSize}});

    std::vector<const MapData*> here;
    for (const auto& map : maps)
        if (MapRectIntersectsRect(map->drawnMapRect(), tileRect)) here.push_back(map.get());
    // With no map here the tile shows a grid every 32 points, one device pixel wide and offset
    // half a pixel so each line covers whole pixels.
    if (here.empty()) {
        ctx->setStrokeColor(kTileGrid);
        ctx->setLineWidth(1 / scale);
        for (double at = 0; at < kMapTileSize; at += 32) {
            ctx->beginPath();
            ctx->moveToPoint(at + 0.5 / scale, 0);
            ctx->addLineToPoint(at + 0.5 / scale, kMapTileSize);
            ctx->moveToPoint(0, at + 0.5 / scale);
            ctx->addLineToPoint(kMapTileSize, at + 0.5 / scale);
            ctx->strokePath();
        }
        return ctx->makeImage();
    }
    ctx->setLineJoin(CGLineJoin::Round);
    ctx->setLineCap(CGLineCap::Round);
    for (const MapData* map : here) {
        // Per map, green is painted first, then blocks, then water over both; blocks only from
        // zoom 14.
        for (const char* kind : {"green", "block", "water"}) {
            if (std::string(kind) == "block" && zoom < 14) continue;
            for (const auto& area : map->areas) {
                if (area.kind != kind) continue;
                ctx->setFillColor(area.kind == "water"   ? kTileWater
                                  : area.kind == "green" ? kTileGreen
                                                         : kTileBlock);
                tilePath(*ctx, frame, area.points, true);
                ctx->fillPath();
            }
        }
    }
    // Casings first, then every road's fill, so that crossings join cleanly; lanes dashed.
    for (int pass = 0; pass < 2; ++pass)
        for (const MapData* map : here)
            for (const auto& road : map->roads) {
                const double width = tileRoadWidth(road.roadClass, zoom);
                if (width <= 0) continue;
                tilePath(*ctx, frame, road.points, false);
                // Footways and other non-drivable roads have no casing: they are skipped on the
                // first pass and stroked dashed on the second, and the dash is reset so later
                // roads stroke solid.
                if (!road.drivable()) {
                    if (pass == 0) continue;
                    ctx->setStrokeColor(kTileFootway);
                    ctx->setLineWidth(width);
                    ctx->setLineDash(0, {width * 2, width * 1.5});
                    ctx->strokePath();
                    ctx->setLineDash(0, {});
                    continue;
                }
                ctx->setStrokeColor(pass == 0                   ? kTileCasing
                                    : road.roadClass == "major" ? kTileMajor
                                                                : kTileRoad);
                // A casing is its fill's width plus a quarter of it, at least 1 point more,
                // leaving an edge on each side once the fill is drawn over it.
                ctx->setLineWidth(pass == 0 ? width + std::max(1.0, width * 0.25) : width);
                ctx->strokePath();
            }
    // District names show only from zoom 12 to 14, centred on the mean of their outline's points.
    if (zoom >= 12 && zoom <= 14) {
        auto font = UIFont::boldSystemFontOfSize(zoom == 12 ? 11 : 13);
        for (const MapData* map : here)
            for (const auto& d : map->districts) {
                double lat = 0, lon = 0;
                for (const auto& p : d.points) lat += p.latitude, lon += p.longitude;
                const CLLocationCoordinate2D c{lat / d.points.size(), lon / d.points.size()};
                tileLabel(*ctx, d.name, frame.at(c), false, *font, kTileDistrict, kMapTileSize);
            }
    }
    if (zoom >= 15) {
        auto font = UIFont::systemFontOfSize(zoom >= 17 ? 12 : 10);
        for (const MapData* map : here)
            for (const auto& road : map->roads) {
                // Only roads drawn at this zoom get names.
                if (road.name.empty() || tileRoadWidth(road.roadClass, zoom) <= 0) continue;
                for (size_t i = 0; i + 1 < road.points.size(); ++i) {
                    const CGPoint a = frame.at(road.points[i]), b = frame.at(road.points[i + 1]);
                    const double len = std::hypot(b.x - a.x, b.y - a.y);
                    // Each stretch between two points of at least 90 tile points gets one name per
                    // 240 points, at least one, at evenly spaced midpoints: 500 points gives 2
                    // names at a quarter and three quarters of the way.
                    if (len < 90) continue;
                    // Spaced along the stretch as the map points lie, so that neighbouring
                    // tiles agree on where names go.
                    const int count = std::max(1, static_cast<int>(len / 240));
                    for (int k = 0; k < count; ++k) {
                        const double t = (k + 0.5) / count;
                        // A stretch steeper than it is wide gets a vertical label.
                        tileLabel(*ctx, road.name, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)},
                                  std::abs(b.y - a.y) > std::abs(b.x - a.x), *font, kTileLabel,
                                  kMapTileSize);
                    }
                }
            }
    }
    return ctx->makeImage();
}

MapTileCache::MapTileCache(size_t capacity, size_t byteLimit)
    : m_capacity(std::max<size_t>(1, capacity)), m_byteLimit(byteLimit) {}

std::shared_ptr<MapTileCache> MapTileCache::shared() {
    static const auto cache = [] {
        auto made = std::make_shared<MapTileCache>();
        // The memory-warning observer holds the cache weakly and empties it on each warning.
        std::weak_ptr<MapTileCache> weak = made;
        // Registered for the life of the process, as the cache itself.
        NotificationCenter::defaultCenter().addObserverForName(
            UIApplicationDidReceiveMemoryWarningNotification, {}, [weak](const Notification&) {
                if (auto tiles = weak.lock()) tiles->clear();
            });
        return made;
    }();
    return cache;
}

size_t MapTileCache::bytesOf(const CGImageRef& image) {
    // Four bytes a pixel; a null image counts nothing.
    return image ? size_t(image->width()) * size_t(image->height()) * 4 : 0;
}

CGImageRef MapTileCache::tile(int zoom, long x, long y, double scale) {
    // The scale is keyed in hundredths, so scales that round alike, such as 1.999 and 2.0, share a
    // tile.
    const Key key{zoom, x, y, static_cast<int>(std::lround(scale * 100))};
    const uint64_t generation = MapLibrary::generation();
    {
        std::lock_guard lock(m_mutex);
        // A new library generation drops every cached tile, so tiles drawn from earlier maps are
        // never served; the drawn count is kept.
        if (generation != m_generation) {
            m_order.clear();
            m_index.clear();
            m_bytes = 0;
            m_generation = generation;
        }
        if (auto found = m_index.find(key); found != m_index.end()) {
            // Splicing moves the hit to the front without invalidating the list iterators that
            // m_index keeps.
            m_order.splice(m_order.begin(), m_order, found->second);
            return found->second->second;
        }
    }
    // Drawn outside the lock; two threads drawing one tile keep the first.
    CGImageRef image = MapDrawTile(zoom, x, y, scale, MapLibrary::maps());
    std::lock_guard lock(m_mutex);
    ++m_drawn;
    // Another thread cached this tile during the drawing: its image is returned and this one is
    // dropped, though it still counts as drawn.
    if (auto found = m_index.find(key); found != m_index.end()) return found->second->second;
    m_order.emplace_front(key, image);
    m_index[key] = m_order.begin();
    m_bytes += bytesOf(image);
    // Evicts from the back, least recently used, but always keeps the newest tile, even when it
    // alone exceeds the byte limit; a null image is cached like any other.
    while (m_order.size() > 1 && (m_order.size() > m_capacity || m_bytes > m_byteLimit)) {
        m_bytes -= bytesOf(m_order.back().second);
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }
    return image;
}

size_t MapTileCache::count() const {
    std::lock_guard lock(m_mutex);
    return m_order.size();
}

size_t MapTileCache::bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

size_t MapTileCache::tilesDrawn() const {
    std::lock_guard lock(m_mutex);
    return m_drawn;
}

void MapTileCache::clear() {
    std::lock_guard lock(m_mutex);
    // Clears the tiles only; the generation and the drawn count are kept.
    m_order.clear();
    m_index.clear();
    m_bytes = 0;
}
