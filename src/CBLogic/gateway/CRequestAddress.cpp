/*
 * Factory functions fill one of the two endpoint forms on a fresh shared object; the Object
 * overrides compare it and print it.
 */
#include "CRequestAddress.h"

std::shared_ptr<CRequestAddress> CRequestAddress::initWithIP(std::string ip, uint32_t port) {
    auto address = std::make_shared<CRequestAddress>();
    address->m_ip = std::move(ip);
    address->m_port = port;
    return address;
}

std::shared_ptr<CRequestAddress> CRequestAddress::initWithWebsite(std::string website) {
    auto address = std::make_shared<CRequestAddress>();
    address->m_website = std::move(website);
    return address;
}

std::shared_ptr<CRequestAddress> CRequestAddress::initWithWebsite(std::string website,
                                                                  uint32_t port) {
    auto address = initWithWebsite(std::move(website));
    address->m_port = port;
    return address;
}

bool CRequestAddress::isEqual(const Object& other) const {
    // dynamic_cast yields null for any other class, so such an object compares unequal.
    auto* o = dynamic_cast<const CRequestAddress*>(&other);
    return o && o->m_ip == m_ip && o->m_port == m_port && o->m_website == m_website &&
           o->m_longConnect == m_longConnect;
}

std::string CRequestAddress::description() const {
    // A non-empty website wins over ip and port; with no website, ip "host" and port 80 print
    // "host:80", and a port of 0 still prints ":0".
    if (!m_website.empty()) return m_website;
    return m_ip + ":" + std::to_string(m_port);
}
