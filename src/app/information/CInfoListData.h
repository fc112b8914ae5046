#pragma once
// The marks shared by a notice item and a file item: read, favourite (as stored and as shown
// while the user edits favourites), the receive date and the id of the push message that
// delivered the item.

#include <optional>
#include <string>

#include "Value.h"

class CInfoListData : public Object {
public:
    std::string className() const override { return "CInfoListData"; }

    bool m_bReaded() const { return _bReaded; }
    void setM_bReaded(bool value) { _bReaded = value; }
    bool m_bCollected() const { return _bCollected; }
    void setM_bCollected(bool value) { _bCollected = value; }
    bool m_bSelected() const { return _bSelected; }
    void setM_bSelected(bool value) { _bSelected = value; }
    const std::optional<Date>& m_reciveDate() const { return _reciveDate; }
    void setM_reciveDate(std::optional<Date> value) { _reciveDate = value; }
    const std::optional<Date>& m_readDate() const { return _readDate; }
    void setM_readDate(std::optional<Date> value) { _readDate = value; }
    const std::optional<Date>& m_collectDate() const { return _collectDate; }
    void setM_collectDate(std::optional<Date> value) { _collectDate = value; }
    const std::string& m_szMessageId() const { return _szMessageId; }
    void setM_szMessageId(std::string value) { _szMessageId = std::move(value); }

private:
    bool _bReaded = false;
    bool _bCollected = false;
    bool _bSelected = false;
    std::optional<Date> _reciveDate;
    std::optional<Date> _readDate;
    std::optional<Date> _collectDate;
    std::string _szMessageId;
};
