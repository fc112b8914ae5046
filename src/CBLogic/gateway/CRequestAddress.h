#pragma once
// The endpoint of one gateway exchange: a host and port for the socket stream, or the base
// address of the REST site for the HTTPS variant.

#include <cstdint>
#include <memory>
#include <string>

#include "Value.h"

class CRequestAddress : public Object {
public:
    CRequestAddress() = default;

    // A socket endpoint.
    static std::shared_ptr<CRequestAddress> initWithIP(std::string ip, uint32_t port);
    // A REST endpoint.
    static std::shared_ptr<CRequestAddress> initWithWebsite(std::string website);
    static std::shared_ptr<CRequestAddress> initWithWebsite(std::string website, uint32_t port);

    std::string className() const override { return "CRequestAddress"; }
    // Equal when all four fields are equal.
    bool isEqual(const Object& other) const override;
    std::string description() const override;

    const std::string& ip() const { return m_ip; }
    void setIp(std::string ip) { m_ip = std::move(ip); }
    uint32_t port() const { return m_port; }
    void setPort(uint32_t port) { m_port = port; }
    const std::string& website() const { return m_website; }
    void setWebsite(std::string website) { m_website = std::move(website); }
    bool longConnect() const { return m_longConnect; }
    void setLongConnect(bool longConnect) { m_longConnect = longConnect; }

private:
    std::string m_ip;
    uint32_t m_port = 0;
    std::string m_website;
    bool m_longConnect = false;
};
