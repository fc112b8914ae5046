#pragma once
// A self-registration record. Its request layout is the server's user record:
//   GUID a new random id; int32 0; string userName; int32 0; string idCardNo; int32 gender;
//   date-time now; string "" twice; int32 countryId, provinceId, cityId; string "";
//   string postcode; string ""; string mobile; string ""; string companey; string "" four
//   times; int32 0; date-time now; string position; string ""; string remark; int32 0 four
//   times; ObjectArray of CDictionaryObj backupFields.
// Its reader (nothing calls it) reads a short layout: strings userName, mobile, idCardNo;
// int32 gender, countryId, provinceId, cityId; strings postcode, companey, position, remark.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CUserRegisterObj : public Object, public CModelBaseObjDelegate<CUserRegisterObj> {
public:
    // init: the seven texts empty, the integers 0, the back-up list unset.
    CUserRegisterObj();

    static void readBody(CProtocolStream& stream, std::shared_ptr<CUserRegisterObj>& output);
    static void writeBody(CProtocolStream& stream, const CUserRegisterObj& input);

    std::string className() const override { return "CUserRegisterObj"; }

    const std::optional<std::string>& userName() const { return m_userName; }
    void setUserName(std::optional<std::string> value) { m_userName = std::move(value); }
    const std::optional<std::string>& mobile() const { return m_mobile; }
    void setMobile(std::optional<std::string> value) { m_mobile = std::move(value); }
    const std::optional<std::string>& idCardNo() const { return m_idCardNo; }
    void setIdCardNo(std::optional<std::string> value) { m_idCardNo = std::move(value); }
    int32_t gender() const { return m_gender; }
    void setGender(int32_t value) { m_gender = value; }
    int32_t countryId() const { return m_countryId; }
    void setCountryId(int32_t value) { m_countryId = value; }
    int32_t provinceId() const { return m_provinceId; }
    void setProvinceId(int32_t value) { m_provinceId = value; }
    int32_t cityId() const { return m_cityId; }
    void setCityId(int32_t value) { m_cityId = value; }
    const std::optional<std::string>& postcode() const { return m_postcode; }
    void setPostcode(std::optional<std::string> value) { m_postcode = std::move(value); }
    const std::optional<std::string>& companey() const { return m_companey; }
    void setCompaney(std::optional<std::string> value) { m_companey = std::move(value); }
    const std::optional<std::string>& position() const { return m_position; }
    void setPosition(std::optional<std::string> value) { m_position = std::move(value); }
    const std::optional<std::string>& remark() const { return m_remark; }
    void setRemark(std::optional<std::string> value) { m_remark = std::move(value); }
    const std::optional<ObjectArray<CDictionaryObj>>& backupFields() const {
        return m_backupFields;
    }
    std::optional<ObjectArray<CDictionaryObj>>& backupFields() { return m_backupFields; }
    void setBackupFields(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_backupFields = std::move(value);
    }

private:
    std::optional<std::string> m_userName;
    std::optional<std::string> m_mobile;
    std::optional<std::string> m_idCardNo;
    int32_t m_gender = 0;
    int32_t m_countryId = 0;
    int32_t m_provinceId = 0;
    int32_t m_cityId = 0;
    std::optional<std::string> m_postcode;
    std::optional<std::string> m_companey;
    std::optional<std::string> m_position;
    std::optional<std::string> m_remark;
    std::optional<ObjectArray<CDictionaryObj>> m_backupFields;
};
