#pragma once
// A server assigned to an enterprise (the best-server reply).
//
// Wire body, written and read: string m_szIpaddress; int32 m_nPort; int32
// m_nEnterprisenumber; int32 m_nServertype; ObjectArray of CDictionaryObj m_arBackfileds.
// m_szXMPPDomain is no field of its own on the wire: the reader takes the item name of the
// first back-up item whose item code is exactly "xmppdomain" (unset without one).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CEnterpriseServerObj : public Object, public CModelBaseObjDelegate<CEnterpriseServerObj> {
public:
    CEnterpriseServerObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CEnterpriseServerObj>& output);
    static void writeBody(CProtocolStream& stream, const CEnterpriseServerObj& input);

    std::string className() const override { return "CEnterpriseServerObj"; }

    const std::optional<std::string>& szIpaddress() const { return m_szIpaddress; }
    void setSzIpaddress(std::optional<std::string> value) { m_szIpaddress = std::move(value); }
    int32_t nPort() const { return m_nPort; }
    void setNPort(int32_t value) { m_nPort = value; }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    int32_t nServertype() const { return m_nServertype; }
    void setNServertype(int32_t value) { m_nServertype = value; }
    const std::optional<std::string>& szXMPPDomain() const { return m_szXMPPDomain; }
    void setSzXMPPDomain(std::optional<std::string> value) { m_szXMPPDomain = std::move(value); }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackfileds() const {
        return m_arBackfileds;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackfileds() { return m_arBackfileds; }
    void setArBackfileds(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackfileds = std::move(value);
    }

private:
    std::optional<std::string> m_szIpaddress;
    int32_t m_nPort = 0;
    int32_t m_nEnterprisenumber = 0;
    int32_t m_nServertype = 0;
    std::optional<std::string> m_szXMPPDomain;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackfileds;
};
