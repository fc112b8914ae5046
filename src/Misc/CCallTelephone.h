#pragma once
// Dialling a telephone number: the number goes, as a "tel://" URL, into a web view that is
// never shown, and the platform then offers to dial it. Main thread only.

#include <memory>
#include <string>

class UIWebView;

class CCallTelephone {
public:
    CCallTelephone() = default;
    ~CCallTelephone();
    CCallTelephone(const CCallTelephone&) = delete;
    CCallTelephone& operator=(const CCallTelephone&) = delete;

    // The class-level form: passes the number to the shared instance, made on first use and
    // kept for the life of the process.
    static void sharedCallTelephone(const std::string& number);

    // Loads "tel://<number>" into the hidden web view, made on first use.
    void callTelephone(const std::string& number);

    const std::shared_ptr<UIWebView>& callView() const { return _callView; }

private:
    std::shared_ptr<UIWebView> _callView;
};
