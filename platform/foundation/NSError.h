#pragma once
// Error values: a domain, a code and a dictionary of details. Held as
// std::shared_ptr<NSError>; an empty pointer means "no error".

#include <cstdint>
#include <memory>
#include <string>

#include "Value.h"

// The user-info key of the user-facing message.
inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
// The user-info key of the error that caused this one.
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";
// The domain of the errors that the platform layer itself reports (JSON and the like).
inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";

class NSError : public Object {
public:
    NSError(std::string domain, int64_t code, Dictionary userInfo = {});

    static std::shared_ptr<NSError> errorWithDomain(std::string domain, int64_t code,
                                                    Dictionary userInfo = {});
    // An error whose user info holds only the message under NSLocalizedDescriptionKey.
    static std::shared_ptr<NSError> errorWithDescription(std::string domain, int64_t code,
                                                         std::string description);

    const std::string& domain() const { return m_domain; }
    int64_t code() const { return m_code; }
    const Dictionary& userInfo() const { return m_userInfo; }

    // The user info's NSLocalizedDescriptionKey text when it holds one; otherwise
    // "The operation couldn’t be completed. (<domain> error <code>.)".
    std::string localizedDescription() const;

    std::string className() const override { return "NSError"; }
    // Equal when domain, code and user info are equal.
    bool isEqual(const Object& other) const override;
    // "Error Domain=<domain> Code=<code> \"<localizedDescription>\"".
    std::string description() const override;

private:
    std::string m_domain;
    int64_t m_code;
    Dictionary m_userInfo;
};
