#!/usr/bin/env python3
"""Writes resources/map/demo-city.obmap, the vector map of the demo enterprise's city.

The streets, house numbers and districts follow resources/demo/stores.json, so that every
store's coordinate lies on the street its address names, at its house number. Run from the
repository's root: python3 tools/demo-map/make_demo_city.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
stores_file = json.load(open(os.path.join(ROOT, "resources/demo/stores.json"), encoding="utf-8"))
box = stores_file["box"]
W, E, S, N = box["west"], box["east"], box["south"], box["north"]
r6 = lambda v: round(v, 6)

ew = [s for s in stores_file["streets"] if "lat" in s]
ns = [s for s in stores_file["streets"] if "lon" in s]
x0, x1 = W + 0.001, E - 0.001
y0, y1 = S + 0.0015, N - 0.001

# Side streets halfway between the avenues; the westmost ends at the park.
minor_lons = [r6((ns[i]["lon"] + ns[i + 1]["lon"]) / 2) for i in range(len(ns) - 1)]
roads = []
for s in ew:
    cross = sorted([c["lon"] for c in ns] + minor_lons)
    pts = [[r6(x0), s["lat"]]] + [[lon, s["lat"]] for lon in cross] + [[r6(x1), s["lat"]]]
    anchors = []
    for st in stores_file["stores"]:
        if st["street"] != s["name"]:
            continue
        num = int(st["storeaddress"].split(s["name"])[1].split("号")[0])
        # At the store itself, beside the street: a geocoded number lands on its door.
        anchors.append({"n": num, "at": [float(st["qzlon"]), float(st["qzlat"])]})
    anchors.sort(key=lambda a: a["at"][0])
    cls = "major" if s["name"] == "青禾大道" else "primary"
    roads.append({"name": s["name"], "class": cls, "points": pts, "numbers": anchors})
for i, s in enumerate(ns):
    pts = [[s["lon"], r6(y0)]] + [[s["lon"], e["lat"]] for e in ew] + [[s["lon"], r6(y1)]]
    # Numbers from the south end, two per 50 m.
    anchors = [{"n": 1, "at": [s["lon"], r6(y0)]},
               {"n": 1 + 2 * round((y1 - y0) * 111320 / 50), "at": [s["lon"], r6(y1)]}]
    roads.append({"name": s["name"], "class": "secondary", "points": pts, "numbers": anchors})

for k, lon in enumerate(minor_lons):
    pts = [[lon, e["lat"]] for e in (ew[:4] if k == 0 else ew)]
    roads.append({"name": ["荔枝巷", "榕树巷", "凤凰巷", "茶园巷"][k], "class": "minor", "points": pts,
                  "numbers": [{"n": 1, "at": pts[0]}, {"n": 65, "at": pts[-1]}]})
# Foot-only lanes: across the park by the lake, and a riverside walk.
roads.append({"name": "湖心步道", "class": "footway",
              "points": [[ns[0]["lon"], ew[3]["lat"]], [113.2625, 23.1385],
                         [ns[1]["lon"], ew[4]["lat"]]],
              "numbers": []})
roads.append({"name": "滨江步道", "class": "footway",
              "points": [[ns[1]["lon"], ew[0]["lat"]], [0.5 * (ns[1]["lon"] + ns[2]["lon"]), ew[1]["lat"]],
                         [ns[2]["lon"], ew[0]["lat"]]],
              "numbers": []})

river = [[W - 0.01, S - 0.01], [E + 0.01, S - 0.01], [E + 0.01, 23.1080], [W - 0.01, 23.1080]]
lake = [[113.2635, 23.1345], [113.2675, 23.1342], [113.2688, 23.1360], [113.2668, 23.1378],
        [113.2632, 23.1370]]
park = [[ns[0]["lon"] + 0.0006, ew[3]["lat"] + 0.0006], [ns[1]["lon"] - 0.0006, ew[3]["lat"] + 0.0006],
        [ns[1]["lon"] - 0.0006, ew[4]["lat"] - 0.0006], [ns[0]["lon"] + 0.0006, ew[4]["lat"] - 0.0006]]
areas = [{"kind": "water", "name": "珠水", "points": river},
         {"kind": "green", "name": "北湖公园", "points": park},
         {"kind": "water", "name": "北湖", "points": lake}]
# Building blocks inside each cell of the street grid, leaving the streets free.
lats = [S + 0.0012] + [e["lat"] for e in ew] + [N - 0.0008]
lons = [W + 0.0012] + sorted([c["lon"] for c in ns] + minor_lons) + [E - 0.0012]
for a in range(len(lats) - 1):
    for b in range(len(lons) - 1):
        la0, la1, lo0, lo1 = lats[a] + 0.0004, lats[a + 1] - 0.0004, lons[b] + 0.0004, lons[b + 1] - 0.0004
        if la0 < 23.1085 or (a == 4 and b in (1, 2)) or la1 <= la0 or lo1 <= lo0:
            continue
        areas.append({"kind": "block", "points": [[r6(lo0), r6(la0)], [r6(lo1), r6(la0)],
                                                  [r6(lo1), r6(la1)], [r6(lo0), r6(la1)]]})

west_border, east_border = 113.2850, 113.2925
districts = [
    {"name": "西湖区", "points": [[W, S], [west_border, S], [west_border, N], [W, N]]},
    {"name": "中和区", "points": [[west_border, S], [east_border, S], [east_border, N], [west_border, N]]},
    {"name": "东岭区", "points": [[east_border, S], [E, S], [E, N], [east_border, N]]},
]

def stops_along(points, names):
    return [{"name": n, "at": p} for n, p in zip(names, points)]

bus1_pts = [[ns[0]["lon"], ew[2]["lat"]], [ns[1]["lon"], ew[2]["lat"]], [ns[2]["lon"], ew[2]["lat"]],
            [ns[3]["lon"], ew[2]["lat"]], [ns[4]["lon"], ew[2]["lat"]]]
bus2_pts = [[ns[2]["lon"], e["lat"]] for e in ew]
rail_pts = [[x0 + 0.002, 23.1215], [ns[1]["lon"], 23.1215], [ns[2]["lon"] + 0.002, 23.1215],
            [ns[4]["lon"], 23.1215]]
lines = [
    {"name": "1路", "type": "bus", "points": bus1_pts,
     "stops": stops_along(bus1_pts, ["西关路口", "竹园路口", "中山路口", "南岭路口", "东濠路口"])},
    {"name": "8路", "type": "bus", "points": bus2_pts,
     "stops": stops_along(bus2_pts, ["望江路站", "石榴街站", "青禾大道站", "桂香路站", "北湖街站"])},
    {"name": "地铁1号线", "type": "rail", "points": rail_pts,
     "stops": stops_along(rail_pts, ["西站", "竹园站", "中山站", "东站"])},
]
places = [{"name": "北湖公园", "at": [113.2660, 23.1360]}, {"name": "青禾火车站", "at": [rail_pts[0][0], 23.1215]}]
places += [{"name": st["storename"], "at": [float(st["qzlon"]), float(st["qzlat"])]}
           for st in stores_file["stores"]]

city = {"format": "obrin-map 1", "name": "青禾市城区", "city": stores_file["city"], "province": "南粤省",
        "bounds": {"west": W, "south": S, "east": E, "north": N},
        "districts": districts, "areas": areas, "roads": roads, "places": places, "lines": lines}
os.makedirs(os.path.join(ROOT, "resources/map"), exist_ok=True)
with open(os.path.join(ROOT, "resources/map/demo-city.obmap"), "w", encoding="utf-8") as out:
    json.dump(city, out, ensure_ascii=False, indent=1)
    out.write("\n")
