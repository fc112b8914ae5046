#pragma once
// Choice trees for the drill-down chooser's tests, built as the registration screen builds
// its region list: provinces, their cities and the cities' districts, each node linked to
// its parent by id and by pointer.

#include <memory>
#include <string>
#include <vector>

#include "CCascadeData.h"
#include "CCascadeListFrameView.h"

namespace cascadetest {

using Node = std::shared_ptr<CCascadeSelectorCellData>;

inline Node makeNode(const std::string& title, const std::string& id, int type,
                     const Node& parent = nullptr) {
    auto node = std::make_shared<CCascadeSelectorCellData>();
    node->setTitle(title);
    node->setSzId(id);
    node->setType(type);
    if (parent) {
        node->setParentId(parent->szId());
        node->setParent(parent);
        parent->children().push_back(node);
    }
    return node;
}

// The tree owns its nodes through the root; `data` only points at it.
struct RegionTree {
    Node root;
    std::shared_ptr<CCascadeData> data;

    Node province(size_t i) const { return root->children().at(i); }
    Node city(size_t p, size_t c) const { return province(p)->children().at(c); }
    Node district(size_t p, size_t c, size_t d) const { return city(p, c)->children().at(d); }
    size_t count() const {
        size_t n = 0;
        root->enumerateDataUsingBlock([&](const Node&, bool*) { ++n; });
        return n;
    }
};

inline const std::vector<std::string>& provinceNames() {
    static const std::vector<std::string> names = {"浙江省", "江苏省", "广东省", "四川省",
                                                   "湖北省", "湖南省", "河北省", "河南省",
                                                   "山东省", "山西省", "福建省", "安徽省"};
    return names;
}

// Levels: 2 (provinces and their cities as leaves) or 3 (with districts as leaves).
// Leaves are of `leafType`; operate type 0 for single-choice leaves, 1 otherwise.
// With 12 provinces of 5 cities of 5 districts the tree has 373 nodes.
inline RegionTree buildRegionTree(int leafType, int levels = 3, size_t citiesPerProvince = 5,
                                  size_t districtsPerCity = 5) {
    static const std::vector<std::string> kHangzhou = {"杭州市", "宁波市", "温州市", "嘉兴市",
                                                       "湖州市", "绍兴市", "金华市", "台州市"};
    static const std::vector<std::string> kDistricts = {"上城区", "拱墅区", "西湖区", "滨江区",
                                                        "萧山区", "余杭区", "临平区", "富阳区"};
    RegionTree tree;
    tree.root = makeNode("选择地区", "0", CascadeNodeTypeBranch);
    for (size_t p = 0; p < provinceNames().size(); ++p) {
        const std::string& name = provinceNames()[p];
        auto province = makeNode(name, "p" + std::to_string(p), CascadeNodeTypeBranch, tree.root);
        const std::string stem = name.substr(0, name.size() - std::string("省").size());
        for (size_t c = 0; c < citiesPerProvince; ++c) {
            const std::string cityName =
                p == 0 && c < kHangzhou.size() ? kHangzhou[c] : stem + std::to_string(c + 1) + "市";
            auto city = makeNode(cityName, province->szId() + "c" + std::to_string(c),
                                 levels == 2 ? leafType : CascadeNodeTypeBranch, province);
            if (levels == 2) continue;
            for (size_t d = 0; d < districtsPerCity; ++d) {
                const std::string districtName =
                    p == 0 && c == 0 && d < kDistricts.size()
                        ? kDistricts[d]
                        : cityName.substr(0, cityName.size() - std::string("市").size()) +
                              std::to_string(d + 1) + "区";
                makeNode(districtName, city->szId() + "d" + std::to_string(d), leafType, city);
            }
        }
    }
    tree.data = std::make_shared<CCascadeData>();
    tree.data->setRootData(tree.root);
    tree.data->setOperateType(leafType == CascadeNodeTypeSingleChoice ? CascadeOperateTypeSingle
                                                                      : CascadeOperateTypeMultiple);
    return tree;
}

// Hears the chooser's two messages.
class RecordingFrameDelegate : public CCascadeListFrameViewDelegate {
public:
    void cascadeListFrameViewConfirmBtnClicked(CCascadeListFrameView&) override {
        log.push_back("confirm");
    }
    void cascadeListFrameViewCloseBtnClicked(CCascadeListFrameView&) override {
        log.push_back("close");
    }
    std::vector<std::string> log;
};

}  // namespace cascadetest
