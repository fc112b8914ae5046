/*
 * Every stored value is read and written under the one mutex. The number and the name come from
 * the attached user information object whenever one is set, so setUserNumber and setUserName only
 * show through while it is null. The position comes only from that object, and the head image path
 * and URL are plain stored strings.
 */
#include "CUserInfoManager.h"

#include "CContext.h"

std::shared_ptr<CCurrentUserBaseAttributeDelegate> CUserInfoManager::defaultManager() {
    return CCurrentUser::currentUser();
}

std::string CUserInfoManager::userNumber() const {
    std::lock_guard lock(m_mutex);
    // With information whose number is 42, this returns "42" and ignores any stored m_userNumber
    // until setUserInfo(nullptr).
    return m_userInfo ? std::to_string(m_userInfo->nUsernumber()) : m_userNumber;
}

void CUserInfoManager::setUserNumber(const std::string& userNumber) {
    std::lock_guard lock(m_mutex);
    m_userNumber = userNumber;
}

std::string CUserInfoManager::userName() const {
    std::lock_guard lock(m_mutex);
    // A name missing from the information gives "" here, not the stored name.
    if (m_userInfo) return m_userInfo->szUsername().value_or("");
    return m_userName;
}

void CUserInfoManager::setUserName(const std::string& userName) {
    std::lock_guard lock(m_mutex);
    m_userName = userName;
}

std::string CUserInfoManager::position() const {
    std::lock_guard lock(m_mutex);
    return m_userInfo ? m_userInfo->szPosition().value_or("") : std::string();
}

std::string CUserInfoManager::headImagePath() const {
    std::lock_guard lock(m_mutex);
    return m_headImagePath;
}

void CUserInfoManager::setHeadImagePath(const std::string& headImagePath) {
    std::lock_guard lock(m_mutex);
    m_headImagePath = headImagePath;
}

std::string CUserInfoManager::headImageURL() const {
    std::lock_guard lock(m_mutex);
    return m_headImageURL;
}

void CUserInfoManager::setHeadImageURL(const std::string& headImageURL) {
    std::lock_guard lock(m_mutex);
    m_headImageURL = headImageURL;
}

std::shared_ptr<CContext> CUserInfoManager::context() const {
    return CContext::GetContext();
}

std::shared_ptr<CUserinfoObj> CUserInfoManager::userInfo() const {
    std::lock_guard lock(m_mutex);
    return m_userInfo;
}

void CUserInfoManager::setUserInfo(std::shared_ptr<CUserinfoObj> userInfo) {
    std::lock_guard lock(m_mutex);
    m_userInfo = std::move(userInfo);
}
