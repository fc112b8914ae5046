#pragma once
// One comment on a notice: the server's comment record and the id of its notice.

#include <memory>

#include "CGUID.h"
#include "CInfoNotiCommentObj.h"

class CInfoNotiCommentData : public CInfoNotiCommentObj {
public:
    CInfoNotiCommentData() = default;
    // Copies the date, the id, the commenter and the content; the caller sets the notice id.
    static std::shared_ptr<CInfoNotiCommentData> initWithObj(const CInfoNotiCommentObj& obj) {
        auto data = std::make_shared<CInfoNotiCommentData>();
        data->setCommentdate(obj.commentdate());
        data->setCommentid(obj.commentid());
        data->setSzCommenter(obj.szCommenter());
        data->setSzContent(obj.szContent());
        return data;
    }

    std::string className() const override { return "CInfoNotiCommentData"; }

    const _GUID& m_infonotiid() const { return _infonotiid; }
    void setM_infonotiid(const _GUID& value) { _infonotiid = value; }

private:
    _GUID _infonotiid;
};
