#pragma once
// Reads what an address-book count or page request carried, as a scripted directory peer
// needs it: the conditions (code → name, in order) and, for a page, its index and size.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CDictionaryObj.h"
#include "CProtocolStream.h"
#include "GatewayPeer.h"

namespace contacttest {

struct ContactQuery {
    std::vector<std::pair<std::string, std::string>> condition;
    int32_t pageindex = -1;
    int32_t pagesize = -1;
    std::string value(const std::string& code) const {
        for (const auto& [c, n] : condition)
            if (c == code) return n;
        return {};
    }
};

inline ContactQuery decodeContactQuery(const GatewayRequest& request, bool paged) {
    CProtocolStream in(request.body);
    in.readInt();
    in.readGUID();
    in.readInt();
    std::optional<ObjectArray<CDictionaryObj>> items;
    CDictionaryObj::readObjs(in, items);
    ContactQuery query;
    for (const auto& item : items.value_or(ObjectArray<CDictionaryObj>{}))
        query.condition.emplace_back(item->szItemcode().value_or(""),
                                     item->szItemname().value_or(""));
    if (paged) {
        query.pageindex = in.readInt();
        query.pagesize = in.readInt();
    }
    return query;
}

}  // namespace contacttest
