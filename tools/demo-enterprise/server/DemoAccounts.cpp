// The demo enterprise's gateway: logins, accounts, version, keep-alive, the waiting messages, and
// the balancers.

#include "DemoState.h"

namespace demo {

// Registers the account and gateway handlers in s.handlers, keyed by command. Each lambda keeps a
// raw pointer to the state, so the state must outlive its handlers. The handlers read their
// request fields before taking st->mutex, and hold the lock only while they touch accounts,
// sessions, messages or codes.
void installAccountHandlers(Server::State& s) {
    auto& h = s.handlers;
    Server::State* st = &s;

    // --- Login and accounts.
    h[kLoginByMobile] = [st](const GatewayRequest&, CProtocolStream& in) {
        // The mobile comes first, then the password. A string missing from the request reads as
        // empty.
        const std::string mobile = in.readString().value_or("");
        const std::string password = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        const Account* account = st->accountByMobile(mobile);
        // The checks run in a fixed order: unknown mobile, then expiry, then password. An expired
        // account is refused even when its password is right, and each refusal carries the mobile
        // as sent.
        if (!account) return st->refuse(kUnregisteredMobile, "该手机号码尚未注册！", mobile);
        if (account->expired) return st->refuse(kExpiredTemporary, "临时e号已经过期！", mobile);
        if (account->password != password)
            return st->refuse(kWrongPassword, "您输入的帐号和密码不匹配！", mobile);
        return st->loginReply(*account);
    };
    h[kLoginSSO] = [st](const GatewayRequest&, CProtocolStream& in) {
        const std::string number = in.readString().value_or("");
        const std::string password = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        // The number arrives as text and goes through atoi, so text that is not a number looks up
        // number 0.
        const Account* account = st->accountByNumber(std::atoi(number.c_str()));
        if (!account) return st->refuse(kUnknownNumber, "该e号不存在！", number);
        if (account->expired) return st->refuse(kExpiredTemporary, "临时e号已经过期！", number);
        if (account->password != password)
            return st->refuse(kWrongSSOPassword, "您输入的帐号和密码不匹配！", number);
        return st->loginReply(*account);
    };
    h[kLogout] = [st](const GatewayRequest& request, CProtocolStream&) {
        std::lock_guard lock(st->mutex);
        // Erasing a session that is not held does nothing, and the logout is still answered as a
        // success.
        st->sessions.erase(demoGuid(request.session));
        return GatewayReply::ok();
    };
    h[kCheckVersion] = [st](const GatewayRequest&, CProtocolStream& in) {
        // The first int is read and dropped, which keeps the build at its place in the stream.
        in.readInt();
        const int32_t build = in.readInt();
        const VersionOffer offer = st->options.version;
        // Current offers the client's own build. Any other setting offers the next build, and only
        // Forced marks that offer as forced. For a build of 120: Current offers 120, and Forced
        // offers 121 with the forced flag.
        const int32_t offered = offer == VersionOffer::Current ? build : build + 1;
        return GatewayReply::ok(wire::updateReply(build, offered, offer == VersionOffer::Forced));
    };
    h[kGetUserInfo] = [st](const GatewayRequest&, CProtocolStream& in) {
        // The session GUID is skipped, so any caller can ask for any number.
        in.readGUID();
        const int32_t number = in.readInt();
        std::lock_guard lock(st->mutex);
        const Account* account = st->accountByNumber(number);
        if (!account) return GatewayReply::error(kRefused, "用户不存在");
        return GatewayReply::ok(wire::userInfoReply(*account));
    };
    h[kSynchronizeDownload] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const std::string team = in.readString().value_or("");
        const int32_t number = in.readInt();
        std::lock_guard lock(st->mutex);
        const Account* account = st->accountByNumber(number);
        if (!account) return GatewayReply::error(kRefused, "用户不存在");
        std::vector<const Enterprise*> list;
        // Enterprise numbers the data does not know are skipped, so the reply list can be shorter
        // than the account's list, or empty.
        for (int32_t e : account->enterprises)
            if (const Enterprise* enterprise = st->data->enterprise(e)) list.push_back(enterprise);
        return GatewayReply::ok(wire::enterpriseListReply(list));
    };
    // The messages waiting for a user: the system messages once, until acknowledged.
    h[kMessageList] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t user = in.readInt();
        std::lock_guard lock(st->mutex);
        auto waiting = st->waitingMessages(user);
        // With nothing waiting, the reply is the missing-list marker rather than a list of zero
        // entries.
        if (waiting.empty()) return GatewayReply::ok(wire::missingList());
        CProtocolStream out;
        wire::listHead(out, waiting.size());
        for (const auto& message : waiting) CMessageInstanceObj::writeObj(out, message);
        st->log("message list of " + std::to_string(user) + ": " + std::to_string(waiting.size()) +
                " waiting");
        return GatewayReply::ok(out.data());
    };
    h[kReplyMessage] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t user = in.readInt();
        std::optional<std::vector<std::shared_ptr<CGUID>>> ids;
        in.readGUIDs(ids);
        std::lock_guard lock(st->mutex);
        // operator[] creates an empty queue for a user with none. Each id given removes every
        // waiting message with that id. Null ids and an absent list remove nothing, and the reply
        // is 1 either way.
        auto& waiting = st->messages[user];
        for (const auto& id : ids.value_or(std::vector<std::shared_ptr<CGUID>>{}))
            std::erase_if(waiting,
                          [&](const auto& m) { return id && m->messageid() == id->guid(); });
        return GatewayReply::ok(wire::flagReply(1));
    };
    h[kUpdateSession] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::flagReply(1));
    };
    h[kChangePassword] = [st](const GatewayRequest&, CProtocolStream& in) {
        // The fields arrive in this order: number, new password, old password.
        const int32_t number = in.readInt();
        const std::string next = in.readString().value_or("");
        const std::string old = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        Account* account = st->accountByNumber(number);
        // An unknown number and a wrong old password get the same error.
        if (!account || account->password != old)
            return GatewayReply::error(kWrongPassword, "原密码不正确");
        account->password = next;
        st->log("password changed for " + account->mobile);
        return GatewayReply::ok(wire::flagReply(1));
    };
    h[kResetPassword] = [st](const GatewayRequest&, CProtocolStream& in) {
        const std::string user = in.readString().value_or("");
        const std::string mobile = in.readString().value_or("");
        const std::string code = in.readString().value_or("");
        const std::string next = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        // The reset screen sends the account (mobile number or user number) and no mobile.
        Account* account = st->accountByMobile(mobile.empty() ? user : mobile);
        // This is the fallback for a user number. The text must be all digits and at most nine
        // characters long, so atoi stays within int32. For example, user "5201001" with no mobile
        // matches no mobile, passes both tests, and is looked up as number 5201001.
        if (!account && mobile.empty() && !user.empty() &&
            user.find_first_not_of("0123456789") == std::string::npos && user.size() < 10)
            account = st->accountByNumber(std::atoi(user.c_str()));
        if (!account) return GatewayReply::error(kUnregisteredMobile, "该手机号码尚未注册！");
        // The account is looked up before the code is checked, so an unknown account is reported
        // even when the code is also wrong.
        if (code != st->data->safeCode) return GatewayReply::error(kRefused, "验证码不正确");
        account->password = next;
        st->log("password reset for " + account->mobile);
        return GatewayReply::ok(wire::flagReply(1));
    };
    // Builds one handler per label. It only logs the shared safe code next to the mobile and
    // answers 1. The label must be a string with static storage, because the handler keeps the
    // pointer.
    auto sendCode = [st](const char* what) {
        return [st, what](const GatewayRequest&, CProtocolStream& in) {
            const std::string mobile = in.readString().value_or("");
            std::lock_guard lock(st->mutex);
            st->log(std::string(what) + " for " + mobile + ": " + st->data->safeCode);
            return GatewayReply::ok(wire::flagReply(1));
        };
    };
    h[kGetSafeCode] = sendCode("SMS code");
    h[kGetQuickCode] = sendCode("quick code");
    h[kQuickRegister] = [st](const GatewayRequest&, CProtocolStream& in) {
        const int32_t enterprise = in.readInt();
        const std::string role = in.readString().value_or("");
        const std::string mobile = in.readString().value_or("");
        const std::string code = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        // Only the enterprise and role configured for registration are accepted.
        if (enterprise != st->data->registrationEnterprise || role != st->data->registrationRole)
            return GatewayReply::error(kRefused, "演示注册的企业或角色不正确");
        if (code != st->data->safeCode) return GatewayReply::error(kRefused, "验证码不正确");
        Account* account = st->accountByMobile(mobile);
        if (!account) {
            Account a;
            a.mobile = mobile;
            // A new account gets the safe code as its password and the next free user number.
            a.password = st->data->safeCode;
            a.number = st->nextUserNumber++;
            // The last four characters of the mobile form the name's suffix: "13812345678" gives
            // "5678". A mobile of four characters or fewer is used whole.
            a.name = "体验用户" + mobile.substr(mobile.size() > 4 ? mobile.size() - 4 : 0);
            a.pinyin = "tiyanyonghu";
            a.role = "体验用户";
            a.enterprises = {enterprise};
            if (st->prosody)
                st->prosody->addAccount(std::to_string(a.number), st->data->pushPassword);
            st->accounts.push_back(a);
            account = &st->accounts.back();
            st->log("demo registration: " + mobile + " became user " + std::to_string(a.number));
        }
        // The code maps to the account, replacing any earlier entry. Since the code here always
        // equals the safe code, the latest registration wins the quick login.
        st->quickCodes[code] = account->number;
        return GatewayReply::ok(wire::registerReply(*account, st->newSession(account->number)));
    };
    h[kQuickLogin] = [st](const GatewayRequest&, CProtocolStream& in) {
        const std::string code = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        auto it = st->quickCodes.find(code);
        const Account* account =
            it == st->quickCodes.end() ? nullptr : st->accountByNumber(it->second);
        if (!account) return GatewayReply::error(kRefused, "快速登录码无效");
        return GatewayReply::ok(wire::registerReply(*account, st->newSession(account->number)));
    };
    h[kApplyEnterprise] = [st](const GatewayRequest&, CProtocolStream& in) {
        const std::string mobile = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        st->log("trial enterprise applied for by " + mobile);
        return GatewayReply::ok(wire::flagReply(1));
    };
    h[kSetWebLoginKey] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::flagReply(1));
    };

    // --- The balancers: the best servers of the enterprise (its server, and push when it runs).
    h[kBestServers] = [st](const GatewayRequest&, CProtocolStream&) {
        // The enterprise server is always listed first, as server type 7 on loopback at the
        // enterprise port. The push server, type 103, follows only while prosody runs.
        ObjectArray<CEnterpriseServerObj> servers;
        auto server = std::make_shared<CEnterpriseServerObj>();
        server->setSzIpaddress("127.0.0.1");
        server->setNPort(st->enterprisePort);
        server->setNEnterprisenumber(st->data->defaultEnterprise);
        server->setNServertype(7);
        servers.push_back(server);
        if (st->prosody) {
            auto push = std::make_shared<CEnterpriseServerObj>();
            push->setSzIpaddress("127.0.0.1");
            push->setNPort(st->prosody->port());
            push->setNEnterprisenumber(st->data->defaultEnterprise);
            push->setNServertype(103);
            // The client appends the domain part to the user number as it is, so it carries
            // its own "@": "5201001" + "@localhost" is the user's push account.
            push->setArBackfileds(ObjectArray<CDictionaryObj>{
                CDictionaryObj::InitWithItemcode("xmppdomain", "@" + st->prosody->host())});
            servers.push_back(push);
        }
        CProtocolStream out;
        CEnterpriseServerObj::writeObjs(out, servers);
        return GatewayReply::ok(out.data());
    };
}

}  // namespace demo
