/*
 * Implements the base attribute's guarded value, its copy, its tree links and depth-first walks,
 * and the full-screen attribute's selected row and static helpers for grouping rows, extracting
 * key references and building group-search choices. The value text, live control and selected row
 * are each read or written under the one value mutex. The page pointer and parent links flow
 * downward from setM_frameatt and setArChildCtrlAtts. self() gives walks and the statistics
 * control a shared pointer that shares ownership with whoever holds the attribute.
 */
#include "CRichTextCtrlAtt.h"

#include "CRichTextLogicExpress.h"
#include "Text.h"

// ---- CRichTextCtrlAtt -----------------------------------------------------------------------

void CRichTextCtrlAtt::SetText(const std::optional<std::string>& text, int type) {
    (void)type;
    // Goes through the virtual setM_szText, so a subclass that overrides it receives values set
    // this way too.
    setM_szText(text);
}

std::string CRichTextCtrlAtt::GetText(int type) const {
    (void)type;
    std::lock_guard lock(m_valueMutex);
    // Both nil and an empty text answer "".
    return m_text.value_or("");
}

std::shared_ptr<CRichTextCtrlAtt> CRichTextCtrlAtt::copyWithZone() const {
    // create() makes the receiver's own class, so a copied panel comes from make() and already has
    // its own content view.
    auto copy = create();
    copy->setM_nCtrltype(m_nCtrltype());
    copy->setM_szVisible(m_szVisible());
    copy->setM_szDisable(m_szDisable());
    copy->setM_szText(m_szText());
    copy->setM_szTitle(m_szTitle());
    copy->setM_szDs(m_szDs());
    copy->setM_szLink(m_szLink());
    copy->setM_szID(m_szID());
    copy->setM_szKey(m_szKey());
    copy->setM_szNA(m_szNA());
    copy->setM_nQ(m_nQ());
    copy->setM_bCP(m_bCP());
    copy->setM_bTS(m_bTS());
    copy->setM_op(m_op());
    // setM_frameatt also pushes the page down, so a panel copy's fresh content view receives the
    // page as well.
    copy->setM_frameatt(m_frameatt());
    copy->setM_nEvent(m_nEvent());
    copy->setM_onchangeeventtarget(m_onchangeeventtarget());
    return copy;
}

std::shared_ptr<CRichTextCtrlAtt> CRichTextCtrlAtt::self() const {
    auto* me = const_cast<CRichTextCtrlAtt*>(this);
    if (auto owner = weak_from_this().lock()) {
        // The aliasing constructor shares the owner's control block while pointing at this
        // attribute, so the result keeps the whole object alive.
        return std::shared_ptr<CRichTextCtrlAtt>(std::const_pointer_cast<Object>(owner), me);
    }
    // An empty owner with a non-null pointer never deletes and is valid only as long as the
    // attribute lives.
    return std::shared_ptr<CRichTextCtrlAtt>(std::shared_ptr<CRichTextCtrlAtt>(), me);
}

void CRichTextCtrlAtt::setArChildCtrlAtts(std::shared_ptr<CRichTextCtrlAttList> children) {
    // The list itself is kept, not copied, so later edits of that list change the children; a null
    // list leaves no children.
    m_children = std::move(children);
    if (!m_children) return;
    // An attribute that no shared pointer holds cannot be pointed back to.
    const auto parent = weak_from_this().lock() ? self() : nullptr;
    for (const auto& child : *m_children) {
        // Null entries are skipped here and in every walk.
        if (child) child->setParentCtrlAtt(parent);
    }
}

void CRichTextCtrlAtt::setM_frameatt(const std::shared_ptr<CRichTextFrameAtt>& frame) {
    m_frame = frame;
    if (!m_children) return;
    for (const auto& child : *m_children) {
        // The virtual setter recurses, so each depth stores the page and any subclass override
        // runs at its own level.
        if (child) child->setM_frameatt(frame);
    }
}

bool CRichTextCtrlAtt::walk(const std::shared_ptr<CRichTextCtrlAtt>& node, const Visitor& visitor) {
    bool stop = false;
    bool skipChildren = false;
    // Both flags are false for every call, since they are fresh locals per node.
    visitor(node, stop, skipChildren);
    if (stop) return true;
    // Skipping the children still lets the walk go on with this node's siblings.
    if (skipChildren || !node->m_children) return false;
    for (const auto& child : *node->m_children) {
        // A true from any subtree returns at once through every level, ending the whole walk.
        if (child && walk(child, visitor)) return true;
    }
    return false;
}

bool CRichTextCtrlAtt::enumRichTextCtrlAtts(const Visitor& visitor) {
    // An empty visitor would throw std::bad_function_call when called, so it counts as no walk.
    if (!visitor) return false;
    return walk(self(), visitor);
}

void CRichTextCtrlAtt::enumRichTextCtrlAttsUsingBlock(const StopVisitor& visitor) {
    if (!visitor) return;
    // skipChildren stays false, so every descendant is visited.
    enumRichTextCtrlAtts([&visitor](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& stop,
                                    bool&) { visitor(attribute, stop); });
}

void CRichTextCtrlAtt::enumRichTextCtrlAttsSkipFullScreenCtrlChildrenUsingBlock(
    const StopVisitor& visitor) {
    if (!visitor) return;
    enumRichTextCtrlAtts([&visitor](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& stop,
                                    bool& skipChildren) {
        visitor(attribute, stop);
        // Set after the visitor runs: the full-screen attribute itself is still reported, only its
        // descendants are skipped, and a stop from the visitor wins because walk checks stop
        // first.
        if (attribute->asFullScreenCtrlAtt()) skipChildren = true;
    });
}

std::shared_ptr<CRichTextRuntimeCtrl> CRichTextCtrlAtt::m_rtctrl() const {
    std::lock_guard lock(m_valueMutex);
    // Only a weak pointer is kept, so this is null once the control is gone.
    return m_control.lock();
}

void CRichTextCtrlAtt::setM_rtctrl(const std::shared_ptr<CRichTextRuntimeCtrl>& control) {
    std::lock_guard lock(m_valueMutex);
    m_control = control;
}

std::optional<std::string> CRichTextCtrlAtt::m_szText() const {
    std::lock_guard lock(m_valueMutex);
    return m_text;
}

void CRichTextCtrlAtt::setM_szText(std::optional<std::string> text) {
    std::lock_guard lock(m_valueMutex);
    m_text = std::move(text);
}

// ---- CRichTextFullScreenCtrlAtt -------------------------------------------------------------

std::optional<Dictionary> CRichTextFullScreenCtrlAtt::m_dicSelecteditemdata() const {
    // The same mutex guards the base's value text, so these accesses serialise with text reads and
    // writes.
    std::lock_guard lock(valueMutex());
    return m_selected;
}

void CRichTextFullScreenCtrlAtt::setM_dicSelecteditemdata(std::optional<Dictionary> data) {
    std::lock_guard lock(valueMutex());
    m_selected = std::move(data);
}

std::optional<std::string> CRichTextFullScreenCtrlAtt::selectedItemText(
    std::string_view key) const {
    std::lock_guard lock(valueMutex());
    if (!m_selected) return std::nullopt;
    const Value* value = m_selected->find(key);
    // A missing key and a nil value both give nil; anything else is converted with stringValue.
    if (!value || value->isNil()) return std::nullopt;
    return value->stringValue();
}

std::shared_ptr<CQueueDictionary> CRichTextFullScreenCtrlAtt::GroupDataSource(
    const std::shared_ptr<CDataSourceMessageOutputObj>& output, std::string_view column) {
    if (!output || !output->arOutput() || output->arOutput()->empty()) return nullptr;
    const auto& rows = *output->arOutput();
    if (!rows.front()) return nullptr;
    // The column index comes from the first row only and is used for every row, so a row shorter
    // than that index is skipped.
    const size_t index = rows.front()->IndexOfColName(column);
    if (index == CRowObj::kNotFound) return nullptr;
    auto groups = std::make_shared<CQueueDictionary>();
    for (const auto& row : rows) {
        if (!row || !row->arRow() || index >= row->arRow()->size()) continue;
        const auto& cell = (*row->arRow())[index];
        // A null cell or a nil item name groups the row under "".
        const std::string name = cell ? cell->szItemname().value_or("") : "";
        // If the queue gives no array, the row is dropped.
        if (Array* members = groups->addArrayValueWithSetKey(Value(name))) {
            members->push_back(Value(row));
        }
    }
    return groups;
}

std::optional<std::vector<std::string>> CRichTextFullScreenCtrlAtt::GetKeyArray(
    const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::vector<std::string> keys;
    std::string rest = *text;
    // Each pass finds the first remaining reference and cuts it out of rest: for "x$ab#y" with
    // range location 1 and length 4, it takes "ab" and leaves "xy". The loop ends when none is
    // found.
    for (NSRange range = CRichTextLogicExpress::FindControllKeyStr(rest); range.found();
         range = CRichTextLogicExpress::FindControllKeyStr(rest)) {
        // The reference without its "$" and "#".
        keys.push_back(
            text::substringWithRange(rest, NSMakeRange(range.location + 1, range.length - 2)));
        rest = text::substringToIndex(rest, range.location) +
               text::substringFromIndex(rest, range.end());
    }
    // A text without references answers nil, not an empty list.
    if (keys.empty()) return std::nullopt;
    return keys;
}

bool CRichTextFullScreenCtrlAtt::IsValueExist(std::string_view text, const CQueueDictionary& list) {
    for (const auto& pair : list) {
        // Pairs whose value is not a string never match.
        const std::string* value = pair->idValue().string();
        if (value && *value == text) return true;
    }
    return false;
}

void CRichTextFullScreenCtrlAtt::FillGroupSearchAtt(
    CGroupSearchAtt& setting, const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    // Other setting types are left untouched.
    if (setting.m_type() != kGroupSearchKeys && setting.m_type() != kGroupSearchValues) return;
    if (!setting.m_qdValue()) setting.setM_qdValue(std::make_shared<CQueueDictionary>());
    CQueueDictionary& choices = *setting.m_qdValue();
    if (setting.m_type() == kGroupSearchKeys) {
        // The columns are those the setting names. The pairs of an earlier result cannot stand
        // for them: a column that gave no new value there (or a result without rows) left no
        // pair, and the drop-down would never offer that column again.
        Array keys;
        if (const auto written = setting.m_szExpress(); written && !written->empty()) {
            for (const auto& column : text::componentsSeparatedByString(*written, ";"))
                keys.push_back(Value(column));
        } else {
            keys = choices.allKeys();
        }
        choices.removeAllObjects();
        const bool hasRows = output && output->arOutput();
        for (const Value& key : keys) {
            const std::string keyText = key.stringValue();
            bool plain = true;
            // The rows are searched for the column SplitQJ returns, but the pair is stored under
            // the key as written.
            const std::string column = CRichTextLogicExpress::SplitQJ(keyText, plain);
            if (!hasRows) continue;
            for (const auto& row : *output->arOutput()) {
                if (!row) continue;
                std::optional<std::string> name;
                row->FindColValue([&](const std::optional<std::string>& code,
                                      const std::optional<std::string>& value, bool& goOn) {
                    // The search stops at the first cell with that code, so a row adds at most one
                    // value.
                    if (code != column) return;
                    name = value;
                    goOn = false;
                });
                // The check looks at every pair, across all keys: if columns A and B both hold
                // "x", only A gets "x".
                if (name && !IsValueExist(*name, choices)) choices.addKey(key, Value(*name));
            }
        }
        // The choice for all groups was removed with everything else, so it is inserted exactly
        // once and lands first.
        choices.insertKvPair(CKvPair::kvPairWithKey(Value(kAllChoice), Value(kAllChoice)), 0);
        return;
    }
    // Value lists keep their pairs; ["a","b"] becomes ["全部","a","b"], and a second call finds "全部"
    // at index 0 and adds nothing.
    if (choices.count() == 0 || choices.getValueForIndex(0).stringValue() != kAllChoice) {
        choices.insertKvPair(CKvPair::kvPairWithKey(Value(kAllChoice), Value(kAllChoice)), 0);
    }
}
