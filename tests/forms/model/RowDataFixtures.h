#pragma once
// Pages parsed from small definitions, result tables and a recording live control for the
// tests of the list, fold-list and table-grid row data.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CFoldListRTAtt.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextParse.h"
#include "CRichTextReloadableCtrl.h"
#include "CRowObj.h"
#include "Dispatch.h"

namespace rowdatafixtures {

// A page parsed by the form reader.
inline std::shared_ptr<CRichTextFrameAtt> parsePage(std::string_view definition) {
    CRichTextParse parser;
    return parser.Parse(definition, {});
}

// The attribute of the page with that id, as its class.
template <class T>
std::shared_ptr<T> attributeWithId(const CRichTextFrameAtt& page, std::string_view id) {
    std::shared_ptr<T> found;
    page.EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& goOn) {
        if (attribute->m_szID() != std::string(id)) return;
        found = std::dynamic_pointer_cast<T>(attribute);
        goOn = false;
    });
    return found;
}

// A result written as a table: the first line names the columns, "~" leaves a cell out
// (the row is then shorter than the header).
using Table = std::vector<std::vector<std::string>>;

inline std::shared_ptr<CDataSourceMessageOutputObj> result(const Table& table) {
    auto output = CDataSourceMessageOutputObj::initWithArray();
    if (table.empty()) return output;
    const auto& header = table.front();
    for (size_t r = 1; r < table.size(); ++r) {
        ObjectArray<CDictionaryObj> cells;
        for (size_t c = 0; c < header.size() && c < table[r].size(); ++c) {
            if (table[r][c] == "~") break;
            cells.push_back(CDictionaryObj::InitWithItemcode(header[c], table[r][c]));
        }
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

// The value of a row's cell, or nothing.
inline std::optional<std::string> cellOf(const CRowObj& row, std::string_view code) {
    std::optional<std::string> found;
    if (!row.arRow()) return found;
    for (const auto& cell : *row.arRow()) {
        if (cell->szItemcode() == std::string(code)) return cell->szItemname();
    }
    return found;
}

// A live control that logs what its attribute asks of it and whether it ran on the main thread.
class RowDataRecordingCtrl : public CRichTextRuntimeCtrl,
                             public CRichTextReloadableCtrl,
                             public CFoldListRTAttDelegate {
public:
    struct Call {
        std::string what;
        bool onMainThread;
    };

    void SetText(const std::optional<std::string>&, int) override {}
    void Reload() override { log("Reload"); }
    void FoldListWarningListUpdate(const std::shared_ptr<CFoldListRTAtt>& attribute) override {
        log(attribute ? "FoldListWarningListUpdate:" : "FoldListWarningListUpdate:nil");
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void log(std::string what) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({std::move(what), isMainThread()});
    }

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

}  // namespace rowdatafixtures
