#include "CCallTelephone.h"

#include "UIWebView.h"

CCallTelephone::~CCallTelephone() = default;

void CCallTelephone::sharedCallTelephone(const std::string& number) {
    // Never released: the web view that dials stays for the next call.
    static CCallTelephone* const shared = new CCallTelephone();
    shared->callTelephone(number);
}

void CCallTelephone::callTelephone(const std::string& number) {
    if (!_callView) _callView = std::make_shared<UIWebView>();
    _callView->loadRequest("tel://" + number);
}
