#pragma once
// One notice of the information centre: the server's notice record and the user's marks.

#include <memory>

#include "CInfoListData.h"
#include "CInfoNotiObj.h"

class CInfoNotiSummaryData : public CInfoListData {
public:
    CInfoNotiSummaryData() : _notiObj(std::make_shared<CInfoNotiObj>()) {}

    std::string className() const override { return "CInfoNotiSummaryData"; }

    const std::shared_ptr<CInfoNotiObj>& m_notiObj() const { return _notiObj; }
    void setM_notiObj(std::shared_ptr<CInfoNotiObj> value) {
        _notiObj = value ? std::move(value) : std::make_shared<CInfoNotiObj>();
    }

private:
    std::shared_ptr<CInfoNotiObj> _notiObj;
};
