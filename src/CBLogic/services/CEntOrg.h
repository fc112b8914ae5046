#pragma once
// One node of the enterprise's organisation tree as the address book stores it (table
// `entorg` of "entcontactinfo.db"). Codes are dotted paths: the codes of a node's descendants
// begin with the node's code and a dot.

#include <cstdint>
#include <string>
#include <utility>

#include "Value.h"

class CEntOrg : public Object {
public:
    std::string className() const override { return "CEntOrg"; }

    const std::string& szNodecode() const { return m_szNodecode; }
    void setSzNodecode(std::string value) { m_szNodecode = std::move(value); }
    const std::string& szNodename() const { return m_szNodename; }
    void setSzNodename(std::string value) { m_szNodename = std::move(value); }
    // 1 on the current user's own node; isshow is set and cleared with it.
    int32_t nIsDeforg() const { return m_nIsDeforg; }
    void setNIsDeforg(int32_t value) { m_nIsDeforg = value; }
    int32_t nIsshow() const { return m_nIsshow; }
    void setNIsshow(int32_t value) { m_nIsshow = value; }
    // A device-side mark that a refresh of the tree carries over.
    int32_t nIscustomorg() const { return m_nIscustomorg; }
    void setNIscustomorg(int32_t value) { m_nIscustomorg = value; }

private:
    std::string m_szNodecode;
    std::string m_szNodename;
    int32_t m_nIsDeforg = 0;
    int32_t m_nIsshow = 0;
    int32_t m_nIscustomorg = 0;
};
