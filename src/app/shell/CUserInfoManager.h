#pragma once
// The current user's information as the login leaves it: the login screen fills one from the
// server's user information and hands it to the current-user holder, which others ask for the
// user's number, name, position and head image. Values are read and changed under a lock: the
// holder sets the head image path from its downloader's thread.

#include <memory>
#include <mutex>
#include <string>

#include "CCurrentUser.h"
#include "CUserinfoObj.h"

class CUserInfoManager : public CCurrentUserBaseAttributeDelegate {
public:
    // The current user object of the holder; none before a login.
    static std::shared_ptr<CCurrentUserBaseAttributeDelegate> defaultManager();

    // The user information's number in decimal; the stored number without information.
    std::string userNumber() const override;
    void setUserNumber(const std::string& userNumber) override;
    // The user information's name; the stored name without information.
    std::string userName() const override;
    void setUserName(const std::string& userName) override;
    // The user information's position; empty without one.
    std::string position() const;
    std::string headImagePath() const override;
    void setHeadImagePath(const std::string& headImagePath) override;
    std::string headImageURL() const override;
    void setHeadImageURL(const std::string& headImageURL) override;
    // None: the holder shows no picture of its own.
    std::shared_ptr<UIImage> defaultHeadImage() const override { return nullptr; }
    // The process's context.
    std::shared_ptr<CContext> context() const override;

    std::shared_ptr<CUserinfoObj> userInfo() const;
    void setUserInfo(std::shared_ptr<CUserinfoObj> userInfo);

private:
    mutable std::mutex m_mutex;
    std::string m_userNumber;
    std::string m_userName;
    std::string m_headImagePath;
    std::string m_headImageURL;
    std::shared_ptr<CUserinfoObj> m_userInfo;
};
