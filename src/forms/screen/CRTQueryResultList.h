#pragma once
// The list of a query's result rows shown by a form screen in query-result mode. This first
// form shows the screen's place for the rows; the rows themselves are not drawn yet.

#include <memory>

#include "CDataSourceMessageOutputObj.h"
#include "UIView.h"

class CRTQueryResultList;

class CRTQueryResultListDelegate {
public:
    virtual ~CRTQueryResultListDelegate() = default;
};

class CRTQueryResultList : public UIView {
public:
    explicit CRTQueryResultList(CGRect frame = CGRect{});
    std::string className() const override { return "CRTQueryResultList"; }

    std::weak_ptr<CRTQueryResultListDelegate> m_queryresultlistdelegate() const {
        return m_delegate;
    }
    void setM_queryresultlistdelegate(std::weak_ptr<CRTQueryResultListDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<CDataSourceMessageOutputObj>& m_output() const { return m_rows; }
    void setM_output(std::shared_ptr<CDataSourceMessageOutputObj> rows) {
        m_rows = std::move(rows);
    }

private:
    std::weak_ptr<CRTQueryResultListDelegate> m_delegate;
    std::shared_ptr<CDataSourceMessageOutputObj> m_rows;
};
