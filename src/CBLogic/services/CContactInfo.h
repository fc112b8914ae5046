#pragma once
// One contact of the enterprise address book (table `contactinfo` of "entcontactinfo.db"):
// the user's information of CUserinfoObj, the contact's id and the node it is filed under.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CGUID.h"
#include "CUserinfoObj.h"
#include "Value.h"

class CContactInfo : public CUserinfoObj {
public:
    std::string className() const override { return "CContactInfo"; }

    const _GUID& contactid() const { return m_contactid; }
    void setContactid(const _GUID& value) { m_contactid = value; }
    const std::optional<Date>& updatetime() const { return m_updatetime; }
    void setUpdatetime(std::optional<Date> value) { m_updatetime = value; }
    const std::optional<std::string>& szCustomnodecode() const { return m_szCustomnodecode; }
    void setSzCustomnodecode(std::optional<std::string> value) {
        m_szCustomnodecode = std::move(value);
    }
    const std::optional<std::string>& szNodecode() const { return m_szNodecode; }
    void setSzNodecode(std::optional<std::string> value) { m_szNodecode = std::move(value); }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool value) { m_isSelected = value; }
    // The pinyin of the user name (NSStringExtend::getPinYinFromChiniseString), filled when
    // contacts are read for the views; empty when the name gives none.
    const std::vector<std::string>& arUsernamePinYin() const { return m_arUsernamePinYin; }
    void setArUsernamePinYin(std::vector<std::string> value) {
        m_arUsernamePinYin = std::move(value);
    }

private:
    _GUID m_contactid;
    std::optional<Date> m_updatetime;
    std::optional<std::string> m_szCustomnodecode;
    std::optional<std::string> m_szNodecode;
    std::vector<std::string> m_arUsernamePinYin;
    bool m_isSelected = false;
};
