#pragma once
// The form behind a map affair: loads and parses it, queries its list for the pins, and
// performs the tap on a row (the list's link with the row's values).
//
// Threads: loading and querying block the calling thread (a worker); cancelRequest may come
// from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CDataOperationManager.h"
#include "CGUID.h"
#include "CListRTAtt.h"
#include "CQueueDictionary.h"
#include "CRichTextFrameAtt.h"
#include "Value.h"

class CRichTextCtrlQuery;

class CUserMapAffairDataSource : public CDataOperationManager {
public:
    using PageBlock = std::function<void(const std::shared_ptr<CRichTextFrameAtt>& page)>;
    using ResultBlock = std::function<void(int32_t result)>;
    using GroupsBlock = std::function<void(const std::shared_ptr<const CListRTGroups>& groups)>;
    using ClickBlock = std::function<void(const _GUID& workflowid, const std::optional<Date>& date,
                                          const std::shared_ptr<CQueueDictionary>& values)>;

    // A form to load by its id and create time.
    CUserMapAffairDataSource(const _GUID& workflowid, std::optional<Date> createDateTime);
    // A page a form handed over.
    explicit CUserMapAffairDataSource(std::shared_ptr<CRichTextFrameAtt> page);

    const std::shared_ptr<CRichTextFrameAtt>& m_frameAtt() const { return _frameAtt; }
    // The page's first top-level list control; none.
    CListRTAtt* m_listRTAtt() const { return _listRTAtt; }
    const _GUID& m_guid() const { return _guid; }
    const std::optional<Date>& m_createDateTime() const { return _createDateTime; }

    // Keeps the page and takes its list.
    void SetDataSourceAttr(std::shared_ptr<CRichTextFrameAtt> page);
    // Loads the form (the stored copy, else the server) and parses it; the page block hears
    // the parsed page, the result block the loader's result (1 loaded).
    void SetDataSourceAttr(const PageBlock& page, const ResultBlock& result);
    // Queries the list's data source with the page's values; on 1 the groups block hears the
    // list's new groups; then the result block hears the result.
    void QueryUserMapAffairAnnotations(const GroupsBlock& groups, const ResultBlock& result);
    // Stops a running query.
    void cancelRequest();
    // The row becomes the list's selected row and the list's link is followed: the block
    // hears the target form, this form's create time and the page's values with the link's.
    // Answers the link parser's result (0: nothing to open).
    int SimClickListAt(int section, int row, const ClickBlock& complete);

private:
    std::shared_ptr<CRichTextFrameAtt> _frameAtt;
    CListRTAtt* _listRTAtt = nullptr;
    _GUID _guid{};
    std::optional<Date> _createDateTime;
    std::mutex m_queryMutex;
    std::shared_ptr<CRichTextCtrlQuery> m_rtcQuery;
};
