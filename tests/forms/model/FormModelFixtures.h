/*
 * Builds form-model test inputs in code: rows of code/name cells, an output object holding those
 * rows, control attributes with a type, key and text, and shared attribute lists. RecordingCtrl
 * stands in for a live control. It logs each SetText with whether it ran on the main thread, then
 * passes the text on to the attribute given at construction. Statistics texts are only logged. One
 * mutex guards both logs, so calls() and statistics() can be read while another thread is still
 * logging.
 */
#pragma once
// Page trees, rows and live controls built in code for the form-model tests.

#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CRichTextControlAtts.h"
#include "CRichTextCtrlAtt.h"
#include "CRowObj.h"
#include "Dispatch.h"

namespace formfixtures {

using Cell = std::pair<std::optional<std::string>, std::optional<std::string>>;

inline std::shared_ptr<CRowObj> row(std::initializer_list<Cell> cells) {
    ObjectArray<CDictionaryObj> list;
    // Each pair is (code, name), in that order, and either may be nullopt; cells keep their listed
    // order.
    for (const auto& [code, name] : cells)
        list.push_back(CDictionaryObj::InitWithItemcode(code, name));
    return std::make_shared<CRowObj>(std::move(list));
}

inline std::shared_ptr<CDataSourceMessageOutputObj> rows(
    std::initializer_list<std::shared_ptr<CRowObj>> list) {
    auto output = CDataSourceMessageOutputObj::initWithArray();
    // Only the shared pointers are appended, so the output and the caller hold the same row
    // objects.
    for (const auto& one : list) output->arOutput()->push_back(one);
    return output;
}

// An attribute of a class with type code, key and value.
template <class T = CRichTextCtrlAtt>
std::shared_ptr<T> att(int type, std::optional<std::string> key,
                       std::optional<std::string> text = std::nullopt) {
    auto attribute = std::make_shared<T>();
    attribute->setM_nCtrltype(type);
    attribute->setM_szKey(std::move(key));
    attribute->setM_szText(std::move(text));
    return attribute;
}

inline std::shared_ptr<CRichTextCtrlAttList> list(CRichTextCtrlAttList attributes) {
    return std::make_shared<CRichTextCtrlAttList>(std::move(attributes));
}

// A live control that logs each SetText with the thread it ran on and passes the value on
// to its attribute, as the real controls do.
class RecordingCtrl : public CRichTextRuntimeCtrl {
public:
    // One logged SetText: the text and type as received, and the thread at call time.
    struct Call {
        std::optional<std::string> text;
        int type;
        bool onMainThread;
    };

    explicit RecordingCtrl(std::shared_ptr<CRichTextCtrlAtt> attribute)
        : m_attribute(std::move(attribute)) {}

    // The lock covers only the log, so the attribute's SetText runs outside the mutex.
    void SetText(const std::optional<std::string>& text, int type) override {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back({text, type, isMainThread()});
        }
        m_attribute->SetText(text, type);
    }
    // Logged only; nothing reaches m_attribute here.
    void SetStatisticsRTText(const std::shared_ptr<CStatisticsRTAtt>& attribute,
                             const std::optional<std::string>& text) override {
        std::lock_guard lock(m_mutex);
        m_statistics.emplace_back(attribute, text);
    }

    // Returns a copy made under the lock, so the caller can iterate while more calls arrive.
    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::pair<std::shared_ptr<CStatisticsRTAtt>, std::optional<std::string>>>
    statistics() const {
        std::lock_guard lock(m_mutex);
        return m_statistics;
    }

private:
    std::shared_ptr<CRichTextCtrlAtt> m_attribute;
    // Mutable so the const getters can lock it.
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::vector<std::pair<std::shared_ptr<CStatisticsRTAtt>, std::optional<std::string>>>
        m_statistics;
};

}  // namespace formfixtures
