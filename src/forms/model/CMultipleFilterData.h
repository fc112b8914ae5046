#pragma once
// One node of a multiple filter's tree: a row's title, id and parent id, all its cells (item
// code -> text) and the nodes under it.

#include <memory>
#include <string>
#include <vector>

#include "Value.h"

class CMultipleFilterData : public Object {
public:
    using Ptr = std::shared_ptr<CMultipleFilterData>;
    std::string className() const override { return "CMultipleFilterData"; }

    std::string m_szTitle;
    std::string m_szID;
    std::string m_szParentid;
    Dictionary m_infoDictionary;
    std::vector<Ptr> m_arSubData;
};
