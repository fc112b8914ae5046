/*
 * Answers reverse geocoding, geocoding and route requests from the maps in MapLibrary. addressAt
 * picks the nearest numbered road, interpolates a house number from its anchors, and names the
 * nearest through-street crossing. locate strips the province, city and district prefixes from an
 * address, then matches a place name, or a road name with an optional number. route resolves both
 * ends, takes the first map that contains both, and reuses or builds that map's road graph in
 * graphOf. It then snaps each end to an edge and runs Dijkstra; for transit it instead picks a
 * single line and walks to and from it. The three asynchronous calls run this work on the global
 * dispatch queue.
 */
#include "MapGeography.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <queue>

#include "Dispatch.h"
#include "MapData.h"

namespace {

constexpr double kGeoPi = 3.14159265358979323846;
// Metres of arc per degree of latitude. Multiplied by the cosine of latitude, it gives metres per
// degree of longitude.
constexpr double kGeoMetresPerDegree = kGeoPi / 180.0 * kMapEarthRadius;
// Code passed to callbacks when nothing is found; success passes 0.
constexpr int kGeoFailed = 1;
constexpr double kGeoDoorReach = 30;  // metres

// A point in local metres around a reference latitude (good within a city).
struct GeoLocal {
    double x = 0, y = 0;
};
// Equirectangular: longitude is scaled by the cosine of refLat, so distances are only sound near
// refLat. At latitude 60, for example, a degree of longitude counts as half a degree of latitude.
GeoLocal geoLocal(const CLLocationCoordinate2D& c, double refLat) {
    return {c.longitude * std::cos(refLat * kGeoPi / 180) * kGeoMetresPerDegree,
            c.latitude * kGeoMetresPerDegree};
}

// The nearest point of a polyline to a coordinate.
struct GeoProjection {
    // Infinite until a segment is found, so a line with fewer than two points projects nowhere.
    double distance = std::numeric_limits<double>::infinity();
    size_t segment = 0;
    // Clamped fraction of the way from line[segment] to line[segment + 1].
    double t = 0;
    CLLocationCoordinate2D point;
    double along = 0;  // metres from the polyline's start
};

// Finds t on each segment in local metres around c's own latitude, then measures the true distance
// with MapMetersBetweenCoordinates. along adds t times the segment's length to the lengths before
// it. Only a strictly smaller distance replaces the best, so ties keep the earliest segment.
GeoProjection geoProject(const std::vector<CLLocationCoordinate2D>& line,
                         const CLLocationCoordinate2D& c) {
    GeoProjection best;
    const GeoLocal p = geoLocal(c, c.latitude);
    double walked = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const GeoLocal a = geoLocal(line[i], c.latitude), b = geoLocal(line[i + 1], c.latitude);
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // A zero-length segment projects onto its start.
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        // Clamping keeps q on the segment; a t of 1.4, past the end, snaps to the end point.
        t = std::clamp(t, 0.0, 1.0);
        const CLLocationCoordinate2D q{
            line[i].latitude + t * (line[i + 1].latitude - line[i].latitude),
            line[i].longitude + t * (line[i + 1].longitude - line[i].longitude)};
        const double d = MapMetersBetweenCoordinates(q, c);
        const double seg = MapMetersBetweenCoordinates(line[i], line[i + 1]);
        if (d < best.distance) best = {d, i, t, q, walked + t * seg};
        walked += seg;
    }
    return best;
}

// The segments of a polyline in a bounding-volume tree of their latitude/longitude boxes, so
// that the points within a small reach of the line are projected onto the few segments near
// them (about log n + k work instead of n).
class GeoSegmentIndex {
public:
    // Cumulative lengths per segment let projectWithin give along without walking the line again.
    // order starts as 0..count-1, and build permutes it in place, so it is moved into m_order only
    // afterwards.
    explicit GeoSegmentIndex(const std::vector<CLLocationCoordinate2D>& line) : m_line(line) {
        const size_t count = line.size() < 2 ? 0 : line.size() - 1;
        m_walked.reserve(count);
        double walked = 0;
        std::vector<size_t> order(count);
        for (size_t i = 0; i < count; ++i) {
            m_walked.push_back(walked);
            walked += MapMetersBetweenCoordinates(line[i], line[i + 1]);
            order[i] = i;
        }
        if (count > 0) build(order, 0, count);
        m_order = std::move(order);
    }

    // geoProject of the point, when the nearest segment lies within `reach` metres (else a
    // projection at infinite distance).
    GeoProjection projectWithin(const CLLocationCoordinate2D& c, double reach) const {
        // A node's box is widened by twice the reach, in degrees. In longitude the margin is
        // divided by the cosine at the box's most poleward edge, floored at 0.01, so segments
        // within reach are not pruned.
        GeoProjection best;
        if (m_nodes.empty()) return best;
        const double latMargin = 2 * reach / kGeoMetresPerDegree;
        std::vector<size_t> candidates;
        std::vector<size_t> stack{0};
        while (!stack.empty()) {
            const Node& node = m_nodes[stack.back()];
            stack.pop_back();
            const double cosine = std::max(
                0.01, std::cos(std::max(std::abs(node.box.minLat), std::abs(node.box.maxLat)) *
                               kGeoPi / 180));
            const double lonMargin = latMargin / cosine;
            if (c.latitude < node.box.minLat - latMargin ||
                c.latitude > node.box.maxLat + latMargin ||
                c.longitude < node.box.minLon - lonMargin ||
                c.longitude > node.box.maxLon + lonMargin)
                continue;
            // A leaf adds its whole span of segment indices. An inner node pushes both children,
            // and each child is then tested against its own box.
            if (node.left == 0) {
                candidates.insert(candidates.end(), m_order.begin() + node.begin,
                                  m_order.begin() + node.end);
            } else {
                stack.push_back(node.left);
                stack.push_back(node.right);
            }
        }
        // In line order, as the full scan takes them, so that ties resolve alike.
        std::sort(candidates.begin(), candidates.end());
        const GeoLocal p = geoLocal(c, c.latitude);
        for (size_t i : candidates) {
            const GeoLocal a = geoLocal(m_line[i], c.latitude),
                           b = geoLocal(m_line[i + 1], c.latitude);
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const CLLocationCoordinate2D q{
                m_line[i].latitude + t * (m_line[i + 1].latitude - m_line[i].latitude),
                m_line[i].longitude + t * (m_line[i + 1].longitude - m_line[i].longitude)};
            const double d = MapMetersBetweenCoordinates(q, c);
            const double seg = MapMetersBetweenCoordinates(m_line[i], m_line[i + 1]);
            if (d < best.distance) best = {d, i, t, q, m_walked[i] + t * seg};
        }
        // A nearest segment farther than reach answers a default projection, whose distance is
        // infinite.
        if (best.distance > reach) return {};
        return best;
    }

private:
    // Starts inverted at the infinities, so the first add sets all four sides.
    struct Box {
        double minLat = std::numeric_limits<double>::infinity();
        double maxLat = -std::numeric_limits<double>::infinity();
        double minLon = std::numeric_limits<double>::infinity();
        double maxLon = -std::numeric_limits<double>::infinity();
        void add(const CLLocationCoordinate2D& c) {
            minLat = std::min(minLat, c.latitude);
            maxLat = std::max(maxLat, c.latitude);
            minLon = std::min(minLon, c.longitude);
            maxLon = std::max(maxLon, c.longitude);
        }
    };
    // A leaf holds m_order[begin, end); an inner node (left != 0) its two children.
    struct Node {
        Box box;
        size_t begin = 0, end = 0;
        size_t left = 0, right = 0;
    };
    // Spans of at most this many segments stay in one leaf.
    static constexpr size_t kLeafSegments = 8;

    // Builds the node of order[begin, end) and answers its index; the depth is about log n.
    size_t build(std::vector<size_t>& order, size_t begin, size_t end) {
        // The root is node 0 and children are appended after their parent, so an inner node's left
        // child is never 0; that is why left == 0 marks a leaf. Twenty segments split into 10 and
        // 10, then into four leaves of 5.
        const size_t index = m_nodes.size();
        m_nodes.emplace_back();
        Box box;
        for (size_t k = begin; k < end; ++k) {
            box.add(m_line[order[k]]);
            box.add(m_line[order[k] + 1]);
        }
        m_nodes[index].box = box;
        m_nodes[index].begin = begin;
        m_nodes[index].end = end;
        if (end - begin <= kLeafSegments) return index;
        // Splits along the box's longer side in raw degrees; a tie goes to latitude.
        const bool byLatitude = box.maxLat - box.minLat >= box.maxLon - box.minLon;
        // The sum of a segment's two end coordinates is twice its midpoint, which orders segments
        // the same as the midpoint would.
        const auto centre = [&](size_t i) {
            return byLatitude ? m_line[i].latitude + m_line[i + 1].latitude
                              : m_line[i].longitude + m_line[i + 1].longitude;
        };
        const size_t middle = begin + (end - begin) / 2;
        // nth_element leaves the lower half of the centres in [begin, middle) without fully
        // sorting.
        std::nth_element(order.begin() + begin, order.begin() + middle, order.begin() + end,
                         [&](size_t a, size_t b) { return centre(a) < centre(b); });
        const size_t left = build(order, begin, middle);
        const size_t right = build(order, middle, end);
        m_nodes[index].left = left;
        m_nodes[index].right = right;
        return index;
    }

    // Held by reference, so the polyline must outlive the index, as the road does for the local
    // index in geoAddressIn.
    const std::vector<CLLocationCoordinate2D>& m_line;
    std::vector<double> m_walked;
    std::vector<size_t> m_order;
    std::vector<Node> m_nodes;
};

double geoLength(const std::vector<CLLocationCoordinate2D>& line) {
    double total = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        total += MapMetersBetweenCoordinates(line[i], line[i + 1]);
    return total;
}

// Subtracts each segment's length until s falls inside one. The last segment takes any s beyond
// the end, clamped to its end point, and a negative s clamps to the start. With segments of 100 m
// and 50 m, s = 120 lands 20 m into the second. A single point is answered as is.
CLLocationCoordinate2D geoPointAlong(const std::vector<CLLocationCoordinate2D>& line, double s) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double seg = MapMetersBetweenCoordinates(line[i], line[i + 1]);
        if (s <= seg || i + 2 == line.size()) {
            const double t = seg > 0 ? std::clamp(s / seg, 0.0, 1.0) : 0;
            return {line[i].latitude + t * (line[i + 1].latitude - line[i].latitude),
                    line[i].longitude + t * (line[i + 1].longitude - line[i].longitude)};
        }
        s -= seg;
    }
    return line.front();
}

// Heading from a to b in units of 30 degrees clockwise from north.
int geoDirection(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b) {
    // Both points are projected around a's latitude. atan2 of east over north gives a clockwise
    // bearing, which is rounded to the nearest 30 degrees: 100 degrees gives 3, and 350 rounds to
    // 12, which wraps to 0.
    const GeoLocal p = geoLocal(a, a.latitude), q = geoLocal(b, a.latitude);
    double degrees = std::atan2(q.x - p.x, q.y - p.y) * 180 / kGeoPi;
    if (degrees < 0) degrees += 360;
    return static_cast<int>(std::lround(degrees / 30)) % 12;
}

// House-number anchors of a road, by position along it.
struct GeoAnchor {
    double along = 0;
    double n = 0;
    CLLocationCoordinate2D at;
};
// Places each house number at its projection's distance along the road and sorts by that distance,
// so interpolation works even when the file lists numbers out of order.
std::vector<GeoAnchor> geoAnchors(const MapRoad& road) {
    std::vector<GeoAnchor> anchors;
    for (const auto& number : road.numbers)
        anchors.push_back({geoProject(road.points, number.at).along, number.n, number.at});
    std::sort(anchors.begin(), anchors.end(),
              [](const GeoAnchor& a, const GeoAnchor& b) { return a.along < b.along; });
    return anchors;
}

// Linear through the pair of anchors around x (the end pair beyond either end).
template <class GetX, class GetY>
double geoInterpolate(const std::vector<GeoAnchor>& anchors, double x, GetX getX, GetY getY) {
    // Callers pass at least one anchor; with exactly one, its y is the answer.
    if (anchors.size() == 1) return getY(anchors[0]);
    // i stops at the first pair whose upper x is not below x, or at the last pair, so points
    // beyond either end extrapolate along the end pair. With anchors (0 m, 1) and (100 m, 21), x =
    // 50 gives 11 and x = 150 gives 31.
    size_t i = 0;
    while (i + 2 < anchors.size() && x > getX(anchors[i + 1])) ++i;
    const double x0 = getX(anchors[i]), x1 = getX(anchors[i + 1]);
    if (x1 == x0) return getY(anchors[i]);
    return getY(anchors[i]) + (x - x0) / (x1 - x0) * (getY(anchors[i + 1]) - getY(anchors[i]));
}

// The first containing district in file order wins; the answer is empty when none contains the
// point.
std::string geoDistrictOf(const MapData& map, const CLLocationCoordinate2D& c) {
    for (const auto& d : map.districts)
        if (MapPolygonContains(d.points, c)) return d.name;
    return {};
}

bool geoInWater(const MapData& map, const CLLocationCoordinate2D& c) {
    for (const auto& a : map.areas)
        if (a.kind == "water" && MapPolygonContains(a.points, c)) return true;
    return false;
}

// Strips prefix only when text starts with it; an empty prefix changes nothing.
std::string geoTrimPrefix(std::string text, const std::string& prefix) {
    if (!prefix.empty() && text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

// An empty city on either side matches anything. Otherwise the names compare after one trailing
// "市" is dropped; a string that is nothing but that suffix keeps it.
bool geoSameCity(const std::string& a, const std::string& b) {
    auto bare = [](std::string s) {
        const std::string suffix = "市";
        if (s.size() > suffix.size() &&
            s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
            s.erase(s.size() - suffix.size());
        return s;
    };
    return a.empty() || b.empty() || bare(a) == bare(b);
}

// Answers null outside the map's bounds or inside water. A named road with a house-number point
// within kGeoDoorReach is chosen first; otherwise every named road with numbers is projected and
// the closest is kept. Either way the road must lie within kAddressReach.
std::shared_ptr<MapAddrResult> geoAddressIn(const MapData& map, const CLLocationCoordinate2D& c) {
    if (!map.contains(c) || geoInWater(map, c)) return nullptr;
    const MapRoad* nearest = nullptr;
    GeoProjection onRoad;
    // A known door close by names its road, even where a crossing street runs nearer.
    double doorDistance = kGeoDoorReach;
    // Every door is checked, and doorDistance shrinks as closer ones are found, so the closest
    // door on a named road wins.
    for (const auto& road : map.roads)
        for (const auto& number : road.numbers) {
            const double d = MapMetersBetweenCoordinates(number.at, c);
            if (d < doorDistance && !road.name.empty()) {
                doorDistance = d;
                nearest = &road;
            }
        }
    // The door's road still needs a projection, for the distance along it.
    if (nearest) onRoad = geoProject(nearest->points, c);
    for (const auto& road : map.roads) {
        // Once a door has been found, no other road is projected.
        if (doorDistance < kGeoDoorReach) break;
        if (road.name.empty() || road.numbers.empty()) continue;
        const GeoProjection p = geoProject(road.points, c);
        if (p.distance < onRoad.distance) {
            onRoad = p;
            nearest = &road;
        }
    }
    if (!nearest || onRoad.distance > MapGeography::kAddressReach) return nullptr;
    const auto anchors = geoAnchors(*nearest);
    const double n = geoInterpolate(
        anchors, onRoad.along, [](const GeoAnchor& a) { return a.along; },
        [](const GeoAnchor& a) { return a.n; });
    // Rounded, and never below 1, so extrapolation before the first anchor cannot give 0 or a
    // negative number; 0.4 becomes 1.
    const long number = std::max(1L, std::lround(n));

    // The nearest crossing of a through street (side streets and lanes are no landmarks).
    std::string crossing;
    double crossingDistance = std::numeric_limits<double>::infinity();
    // Built once, so each vertex of the other roads is tested only against nearby segments of this
    // road.
    const GeoSegmentIndex nearestSegments(nearest->points);
    for (const auto& other : map.roads) {
        if (&other == nearest || other.roadClass == "minor" || !other.drivable()) continue;
        for (const auto& p : other.points) {
            // Only vertices of the other road that lie within 1 m of this road count. Of those,
            // the one nearest along this road to the address names the crossing.
            const GeoProjection q = nearestSegments.projectWithin(p, 1);
            if (q.distance > 1) continue;
            const double d = std::abs(q.along - onRoad.along);
            if (d < crossingDistance) {
                crossingDistance = d;
                crossing = other.name;
            }
        }
    }
    // The number carries the "号" suffix that geoLocateIn requires after a road name.
    MapAddrComponent component{std::to_string(number) + "号", nearest->name, geoDistrictOf(map, c),
                               map.city, map.province};
    std::string text =
        component.city + component.district + component.streetName + component.streetNumber;
    // The crossing goes in the full-width bracket that geoLocateIn cuts at, so a composed address
    // can be fed back in.
    if (!crossing.empty()) text += "（近" + crossing + "）";
    return std::make_shared<MapAddrResult>(c, text, component);
}

std::shared_ptr<MapAddrResult> geoLocateIn(const MapData& map, const std::string& address,
                                           const std::string& city) {
    // Only a map whose city matches the requested one is searched.
    if (!geoSameCity(city, map.city)) return nullptr;
    std::string text = address;
    // Text is cut at the first bracket of each kind, unless the bracket starts the text.
    for (const std::string& bracket : {std::string("（"), std::string("(")}) {
        const size_t at = text.find(bracket);
        if (at != std::string::npos && at > 0) text.erase(at);
    }
    text = geoTrimPrefix(text, map.province);
    text = geoTrimPrefix(text, map.city);
    // Districts are tried in file order, and each strips at most one leading copy of its name.
    for (const auto& d : map.districts) text = geoTrimPrefix(text, d.name);
    if (text.empty()) return nullptr;
    for (const auto& place : map.places) {
        if (place.name != text) continue;
        // The place keeps its own name as the text. Its components come from the address at its
        // point, and are empty when there is none.
        auto near = geoAddressIn(map, place.at);
        return std::make_shared<MapAddrResult>(place.at, place.name,
                                               near ? near->addrComponent() : MapAddrComponent{});
    }
    std::vector<const MapRoad*> roads;
    for (const auto& road : map.roads)
        if (!road.name.empty()) roads.push_back(&road);
    // Longest names first, in bytes, so a road whose name extends a shorter one's is tried first
    // and its number is not misread.
    std::sort(roads.begin(), roads.end(),
              [](const MapRoad* a, const MapRoad* b) { return a->name.size() > b->name.size(); });
    for (const MapRoad* road : roads) {
        if (text.rfind(road->name, 0) != 0) continue;
        const std::string rest = text.substr(road->name.size());
        CLLocationCoordinate2D at;
        if (rest.empty()) {
            // A bare road name lands at the road's midpoint by length.
            at = geoPointAlong(road->points, geoLength(road->points) / 2);
        } else {
            const std::string suffix = "号";
            if (rest.size() <= suffix.size() ||
                rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string digits = rest.substr(0, rest.size() - suffix.size());
            // Up to six ASCII digits are accepted. A road without numbers cannot place a door, so
            // the search moves on.
            if (!std::all_of(digits.begin(), digits.end(),
                             [](char ch) { return ch >= '0' && ch <= '9'; }) ||
                digits.size() > 6 || road->numbers.empty())
                continue;
            const double n = std::stod(digits);
            const auto anchors = geoAnchors(*road);
            // Between two anchors the door lies between theirs; beyond the ends, on the road.
            auto byN = anchors;
            std::sort(byN.begin(), byN.end(),
                      [](const GeoAnchor& a, const GeoAnchor& b) { return a.n < b.n; });
            // Inside the numbers' range, the door is interpolated between the two anchors' own
            // coordinates rather than along the road. With anchors 10 and 20 and number 15, it
            // lands midway between their two points.
            if (byN.size() >= 2 && n >= byN.front().n && n <= byN.back().n) {
                size_t i = 0;
                while (i + 2 < byN.size() && n > byN[i + 1].n) ++i;
                const double t =
                    byN[i + 1].n == byN[i].n ? 0 : (n - byN[i].n) / (byN[i + 1].n - byN[i].n);
                at = {byN[i].at.latitude + t * (byN[i + 1].at.latitude - byN[i].at.latitude),
                      byN[i].at.longitude + t * (byN[i + 1].at.longitude - byN[i].at.longitude)};
            } else {
                const double along = geoInterpolate(
                    byN, n, [](const GeoAnchor& a) { return a.n; },
                    [](const GeoAnchor& a) { return a.along; });
                // Outside the range, the distance along the road is extrapolated from the end
                // pair. A result before the start or past the end ends the whole lookup, without
                // trying other roads.
                if (along < 0 || along > geoLength(road->points)) return nullptr;
                at = geoPointAlong(road->points, along);
            }
        }
        // The answer's text is the reverse-geocoded address of the point when there is one, else
        // the stripped input.
        auto found = geoAddressIn(map, at);
        return std::make_shared<MapAddrResult>(at, found ? found->strAddr() : text,
                                               found ? found->addrComponent() : MapAddrComponent{});
    }
    return nullptr;
}

// --- Routing -----------------------------------------------------------------------------------

struct GeoSnap {
    // -1 until an edge is found.
    int edge = -1;
    double t = 0;
    CLLocationCoordinate2D point;
    double distance = std::numeric_limits<double>::infinity();
};

// Scans every edge, skipping footways when driving, and keeps the nearest projection.
GeoSnap geoSnap(const MapGeography::Graph& g, const CLLocationCoordinate2D& c, bool driving) {
    GeoSnap best;
    for (size_t i = 0; i < g.edges.size(); ++i) {
        const auto& e = g.edges[i];
        if (driving && !e.drivable) continue;
        const GeoProjection p = geoProject({g.nodes[e.from], g.nodes[e.to]}, c);
        if (p.distance < best.distance) best = {static_cast<int>(i), p.t, p.point, p.distance};
    }
    return best;
}

struct GeoPath {
    std::vector<CLLocationCoordinate2D> points;
    std::vector<int> roads;  // the road of each stretch points[i] -> points[i + 1]
};

// Shortest path between two snapped points; false when they are not connected.
bool geoShortestPath(const MapGeography::Graph& g, const GeoSnap& from, const GeoSnap& to,
                     bool driving, GeoPath& path) {
    // Adds virtual nodes n and n + 1 for the snapped start and end. Extra links get ids -1, -2 and
    // so on, so edgeInfo can tell them from graph edges. Dijkstra with a min-heap stops once the
    // target is popped.
    const int n = static_cast<int>(g.nodes.size());
    const int source = n, target = n + 1;
    std::vector<std::vector<std::pair<int, int>>> adjacency(n + 2);  // (node, edge index)
    struct Extra {
        int a, b;
        double metres;
        int road;
    };
    std::vector<Extra> extras;
    auto link = [&](int a, int b, double metres, int road) {
        extras.push_back({a, b, metres, road});
        const int id = -static_cast<int>(extras.size());
        adjacency[a].push_back({b, id});
        adjacency[b].push_back({a, id});
    };
    for (size_t i = 0; i < g.edges.size(); ++i) {
        const auto& e = g.edges[i];
        if (driving && !e.drivable) continue;
        adjacency[e.from].push_back({e.to, static_cast<int>(i)});
        adjacency[e.to].push_back({e.from, static_cast<int>(i)});
    }
    // Each snap links its virtual node to both ends of its edge by straight distance, carrying
    // that edge's road.
    for (const auto& [snap, node] : {std::pair{from, source}, std::pair{to, target}}) {
        const auto& e = g.edges[snap.edge];
        link(node, e.from, MapMetersBetweenCoordinates(snap.point, g.nodes[e.from]), e.road);
        link(node, e.to, MapMetersBetweenCoordinates(snap.point, g.nodes[e.to]), e.road);
    }
    // When both snaps share an edge, a direct link lets the path stay on it instead of detouring
    // to a node.
    if (from.edge == to.edge)
        link(source, target, MapMetersBetweenCoordinates(from.point, to.point),
             g.edges[from.edge].road);
    auto position = [&](int node) {
        return node == source ? from.point : node == target ? to.point : g.nodes[node];
    };
    auto edgeInfo = [&](int id) -> std::pair<double, int> {
        if (id >= 0) return {g.edges[id].metres, g.edges[id].road};
        const auto& x = extras[-id - 1];
        return {x.metres, x.road};
    };
    std::vector<double> dist(n + 2, std::numeric_limits<double>::infinity());
    std::vector<std::pair<int, int>> previous(n + 2, {-1, 0});
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    dist[source] = 0;
    queue.push({0, source});
    while (!queue.empty()) {
        const auto [d, u] = queue.top();
        queue.pop();
        // Entries pushed before a shorter distance was found are stale and are skipped.
        if (d > dist[u]) continue;
        if (u == target) break;
        for (const auto& [v, id] : adjacency[u]) {
            const double nd = d + edgeInfo(id).first;
            if (nd < dist[v]) {
                dist[v] = nd;
                previous[v] = {u, id};
                queue.push({nd, v});
            }
        }
    }
    if (!std::isfinite(dist[target])) return false;
    std::vector<int> nodes{target};
    std::vector<int> roads;
    // previous holds the node before each one and the link used, so after reversing, roads[i] is
    // the road from nodes[i] to nodes[i + 1].
    for (int at = target; at != source; at = previous[at].first) {
        roads.push_back(edgeInfo(previous[at].second).second);
        nodes.push_back(previous[at].first);
    }
    std::reverse(nodes.begin(), nodes.end());
    std::reverse(roads.begin(), roads.end());
    path.points.clear();
    path.roads.clear();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto p = position(nodes[i]);
        // A zero-length stretch (a point right on a node) adds nothing.
        if (!path.points.empty() && path.points.back() == p) continue;
        // A skipped repeat drops its incoming road too, which keeps roads one shorter than points.
        if (!path.points.empty()) path.roads.push_back(roads[i - 1]);
        path.points.push_back(p);
    }
    // Start and end on the same point give one point. It is doubled so that the path always has
    // one stretch and one road.
    if (path.points.size() == 1) {
        path.points.push_back(path.points.front());
        path.roads.push_back(g.edges[from.edge].road);
    }
    return true;
}

// Rounds up to whole minutes before splitting: 3661 s is 62 minutes, which gives 1 h 2 min.
MapRouteTime geoTime(double seconds) {
    long minutes = static_cast<long>(std::ceil(seconds / 60));
    MapRouteTime time;
    time.days = static_cast<int>(minutes / (24 * 60));
    minutes %= 24 * 60;
    time.hours = static_cast<int>(minutes / 60);
    time.minutes = static_cast<int>(minutes % 60);
    return time;
}

// A driving or walking segment along a path: a step wherever the road changes.
MapRouteSegment geoSegment(const MapData& map, const GeoPath& path, bool driving) {
    // Consecutive stretches on roads with the same name merge into one step with their summed
    // length. The step's direction comes from its first stretch only. Unnamed roads all share the
    // empty name, so they merge with each other.
    MapRouteSegment segment;
    segment.type = driving ? 1 : 0;
    segment.points.push_back(path.points);
    size_t i = 0;
    while (i < path.roads.size()) {
        size_t j = i;
        double metres = 0;
        while (j < path.roads.size() &&
               map.roads[path.roads[j]].name == map.roads[path.roads[i]].name) {
            metres += MapMetersBetweenCoordinates(path.points[j], path.points[j + 1]);
            ++j;
        }
        const auto& name = map.roads[path.roads[i]].name;
        segment.steps.push_back({path.points[i],
                                 "沿" + (name.empty() ? std::string("道路") : name) +
                                     (driving ? "行驶" : "步行") +
                                     std::to_string(std::lround(metres)) + "米",
                                 geoDirection(path.points[i], path.points[i + 1])});
        i = j;
    }
    const long total = std::lround(geoLength(path.points));
    segment.tip = std::string(driving ? "驾车" : "步行") + std::to_string(total) + "米";
    return segment;
}

// The first map in library order that contains both points, so a route never spans two maps.
std::shared_ptr<const MapData> geoMapFor(const CLLocationCoordinate2D& a,
                                         const CLLocationCoordinate2D& b) {
    for (const auto& map : MapLibrary::maps())
        if (map->contains(a) && map->contains(b)) return map;
    return nullptr;
}

// A point of a node: its own, or its name geocoded in its city when it is (0, 0).
bool geoResolve(MapPlanNode& node, const std::string& city) {
    // A set point is kept if it is valid; a default-constructed one is looked up by name, in the
    // node's own city or else the request's.
    if (!(node.pt == CLLocationCoordinate2D{})) return MapCoordinateIsValid(node.pt);
    const std::string inCity = node.cityName.empty() ? city : node.cityName;
    for (const auto& map : MapLibrary::maps())
        if (auto found = geoLocateIn(*map, node.name, inCity)) {
            node.pt = found->geoPt();
            return true;
        }
    return false;
}

// Ends farther than this many metres from every usable edge give no road route.
constexpr double kGeoSnapReach = 1000;

bool geoRouteOnRoads(const MapData& map, const MapGeography::Graph& g,
                     const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b, bool driving,
                     GeoPath& path) {
    const GeoSnap from = geoSnap(g, a, driving), to = geoSnap(g, b, driving);
    if (from.edge < 0 || to.edge < 0 || from.distance > kGeoSnapReach ||
        to.distance > kGeoSnapReach)
        return false;
    (void)map;
    return geoShortestPath(g, from, to, driving, path);
}

std::vector<CLLocationCoordinate2D> geoSubLine(const std::vector<CLLocationCoordinate2D>& line,
                                               const CLLocationCoordinate2D& a,
                                               const CLLocationCoordinate2D& b) {
    // Produces a's projection, then the vertices after its segment up to the start of b's segment,
    // then b's projection. The result is reversed when b lies before a, so it always runs from a
    // to b. With a on segment 1 and b on segment 3, it gives a's point, vertices 2 and 3, then b's
    // point.
    const GeoProjection pa = geoProject(line, a), pb = geoProject(line, b);
    const bool forward = pa.along <= pb.along;
    const GeoProjection& first = forward ? pa : pb;
    const GeoProjection& last = forward ? pb : pa;
    std::vector<CLLocationCoordinate2D> out{first.point};
    for (size_t i = first.segment + 1; i <= last.segment; ++i) out.push_back(line[i]);
    out.push_back(last.point);
    if (!forward) std::reverse(out.begin(), out.end());
    return out;
}

std::shared_ptr<MapRouteResult> geoTransit(const MapData& map, const MapGeography::Graph& g,
                                           const MapPlanNode& start, const MapPlanNode& end) {
    struct Choice {
        const MapTransitLine* line = nullptr;
        const MapPlace* on = nullptr;
        const MapPlace* off = nullptr;
        double cost = std::numeric_limits<double>::infinity();
    } best;
    // No transfers: for each line, the stops nearest the start and the end within kStopReach are
    // found, and the line with the smallest sum of the two distances wins. A line whose two
    // nearest stops are the same stop is skipped.
    for (const auto& line : map.lines) {
        const MapPlace* on = nullptr;
        const MapPlace* off = nullptr;
        double dOn = MapGeography::kStopReach, dOff = MapGeography::kStopReach;
        for (const auto& stop : line.stops) {
            const double a = MapMetersBetweenCoordinates(start.pt, stop.at);
            const double b = MapMetersBetweenCoordinates(end.pt, stop.at);
            // The <= test lets a later stop at an equal distance replace an earlier one.
            if (a <= dOn) dOn = a, on = &stop;
            if (b <= dOff) dOff = b, off = &stop;
        }
        if (!on || !off || on == off) continue;
        const double cost = dOn + dOff;
        if (cost < best.cost) best = {&line, on, off, cost};
    }
    if (!best.line) return nullptr;
    MapRoutePlan plan;
    plan.startPt = start.pt;
    plan.endPt = end.pt;
    double seconds = 0, metres = 0;
    auto walk = [&](const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b) {
        GeoPath path;
        MapRouteSegment segment;
        if (geoRouteOnRoads(map, g, a, b, false, path)) {
            segment = geoSegment(map, path, false);
        } else {
            segment.points.push_back({a, b});
            segment.tip =
                "步行" + std::to_string(std::lround(MapMetersBetweenCoordinates(a, b))) + "米";
        }
        // Only the first polyline is measured; both branches put exactly one there.
        const double length = geoLength(segment.points.front());
        metres += length;
        seconds += length / MapGeography::kWalkingSpeed;
        plan.routes.push_back(std::move(segment));
    };
    walk(start.pt, best.on->at);
    MapRouteLine ride;
    ride.type = best.line->type == "rail" ? 1 : 0;
    ride.title = best.line->name;
    ride.points = geoSubLine(best.line->points, best.on->at, best.off->at);
    ride.getOnStop = {map.city, best.on->name, best.on->at};
    ride.getOffStop = {map.city, best.off->name, best.off->at};
    ride.tip = "乘坐" + ride.title + "，在" + best.on->name + "上车，在" + best.off->name + "下车";
    const double rideMetres = geoLength(ride.points);
    metres += rideMetres;
    // Assumes 35 km/h for rail and 20 km/h for buses, converted to metres per second.
    seconds += rideMetres / (ride.type == 1 ? 35 / 3.6 : 20 / 3.6);
    plan.lines.push_back(std::move(ride));
    walk(best.off->at, end.pt);
    plan.distance = static_cast<int>(std::lround(metres));
    plan.time = geoTime(seconds);
    return std::make_shared<MapRouteResult>(plan.lines.front().title,
                                            std::vector<MapRoutePlan>{plan}, start, end);
}

}  // namespace

std::shared_ptr<MapGeography> MapGeography::shared() {
    static const auto geography = std::make_shared<MapGeography>();
    return geography;
}

// Builds each map's graph once, under a mutex, and caches it keyed by the map's shared pointer.
// Each consecutive pair of distinct nodes along a road becomes an edge carrying its length, its
// drivability and the road's index.
std::shared_ptr<const MapGeography::Graph> MapGeography::graphOf(
    const std::shared_ptr<const MapData>& map) {
    static std::mutex mutex;
    static std::map<std::shared_ptr<const MapData>, std::shared_ptr<const Graph>> graphs;
    std::lock_guard lock(mutex);
    if (auto found = graphs.find(map); found != graphs.end()) return found->second;
    auto graph = std::make_shared<Graph>();
    std::map<std::pair<long long, long long>, int> index;
    auto nodeOf = [&](const CLLocationCoordinate2D& c) {
        // Points that round to the same 1e-7 degree become one node, so roads that share a vertex
        // meet. Latitudes 30.12345671 and 30.12345674 both give 301234567.
        const auto key = std::pair{std::llround(c.latitude * 1e7), std::llround(c.longitude * 1e7)};
        auto [it, added] = index.emplace(key, static_cast<int>(graph->nodes.size()));
        if (added) graph->nodes.push_back(c);
        return it->second;
    };
    for (size_t r = 0; r < map->roads.size(); ++r) {
        const auto& road = map->roads[r];
        for (size_t i = 0; i + 1 < road.points.size(); ++i) {
            const int a = nodeOf(road.points[i]), b = nodeOf(road.points[i + 1]);
            // Consecutive points merged into one node add no edge.
            if (a == b) continue;
            graph->edges.push_back({a, b,
                                    MapMetersBetweenCoordinates(road.points[i], road.points[i + 1]),
                                    road.drivable(), static_cast<int>(r)});
        }
    }
    // Maps that left the library need no graph any more.
    const auto loaded = MapLibrary::maps();
    // Eviction runs before the new entry is stored, so the new graph is cached and returned even
    // for a map no longer in the library.
    std::erase_if(graphs, [&](const auto& entry) {
        return std::find(loaded.begin(), loaded.end(), entry.first) == loaded.end();
    });
    graphs[map] = graph;
    return graph;
}

// Maps are tried in library order; the first address found answers.
std::shared_ptr<MapAddrResult> MapGeography::addressAt(const CLLocationCoordinate2D& point) {
    if (!MapCoordinateIsValid(point)) return nullptr;
    for (const auto& map : MapLibrary::maps())
        if (auto found = geoAddressIn(*map, point)) return found;
    return nullptr;
}

std::shared_ptr<MapAddrResult> MapGeography::locate(const std::string& address,
                                                    const std::string& city) {
    for (const auto& map : MapLibrary::maps())
        if (auto found = geoLocateIn(*map, address, city)) return found;
    return nullptr;
}

std::shared_ptr<MapRouteResult> MapGeography::route(const MapRouteRequest& request) {
    MapPlanNode start = request.start, end = request.end;
    // Named ends are geocoded before the map is chosen, since the choice depends on both points.
    if (!geoResolve(start, request.startCity) || !geoResolve(end, request.endCity)) return nullptr;
    const auto map = geoMapFor(start.pt, end.pt);
    if (!map) return nullptr;
    const auto graph = graphOf(map);
    if (request.kind == MapRouteKind::Transit) return geoTransit(*map, *graph, start, end);
    const bool driving = request.kind == MapRouteKind::Driving;
    GeoPath path;
    if (!geoRouteOnRoads(*map, *graph, start.pt, end.pt, driving, path)) return nullptr;
    MapRoutePlan plan;
    plan.startPt = start.pt;
    plan.endPt = end.pt;
    plan.routes.push_back(geoSegment(*map, path, driving));
    const double metres = geoLength(path.points);
    plan.distance = static_cast<int>(std::lround(metres));
    // Time is the whole length over one fixed speed, whatever the roads are.
    plan.time = geoTime(metres / (driving ? kDrivingSpeed : kWalkingSpeed));
    return std::make_shared<MapRouteResult>(plan.routes.front().tip,
                                            std::vector<MapRoutePlan>{plan}, start, end);
}

bool MapGeography::reverseGeocode(const CLLocationCoordinate2D& point, AddrAnswer answer) {
    // The call returns true at once. The queued task hands the callback the result, or null with
    // kGeoFailed.
    DispatchQueue::global()->async([point, answer = std::move(answer)] {
        auto found = addressAt(point);
        answer(found, found ? 0 : kGeoFailed);
    });
    return true;
}

bool MapGeography::geocode(const std::string& address, const std::string& city, AddrAnswer answer) {
    DispatchQueue::global()->async([address, city, answer = std::move(answer)] {
        auto found = locate(address, city);
        answer(found, found ? 0 : kGeoFailed);
    });
    return true;
}

bool MapGeography::routeSearch(const MapRouteRequest& request, RouteAnswer answer) {
    DispatchQueue::global()->async([request, answer = std::move(answer)] {
        auto found = route(request);
        answer(found, found ? 0 : kGeoFailed);
    });
    return true;
}
