/*
 * Builds error values and renders them as text. The message comes from the user info when it holds
 * one, and otherwise from the domain and code; equality compares domain, code and user info.
 */
#include "NSError.h"

#include <utility>

NSError::NSError(std::string domain, int64_t code, Dictionary userInfo)
    : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo)) {}

std::shared_ptr<NSError> NSError::errorWithDomain(std::string domain, int64_t code,
                                                  Dictionary userInfo) {
    return std::make_shared<NSError>(std::move(domain), code, std::move(userInfo));
}

std::shared_ptr<NSError> NSError::errorWithDescription(std::string domain, int64_t code,
                                                       std::string description) {
    Dictionary info;
    info.set(NSLocalizedDescriptionKey, std::move(description));
    return errorWithDomain(std::move(domain), code, std::move(info));
}

std::string NSError::localizedDescription() const {
    // Only a string value counts; otherwise, for example with domain "X" and code 3, the text is
    // "The operation couldn’t be completed. (X error 3.)".
    if (const std::string* text = m_userInfo.get(NSLocalizedDescriptionKey).string()) return *text;
    return "The operation couldn\u2019t be completed. (" + m_domain + " error " +
           std::to_string(m_code) + ".)";
}

bool NSError::isEqual(const Object& other) const {
    // The same object is always equal; an object that is not an NSError never is.
    if (this == &other) return true;
    const auto* error = dynamic_cast<const NSError*>(&other);
    return error && error->m_domain == m_domain && error->m_code == m_code &&
           error->m_userInfo == m_userInfo;
}

std::string NSError::description() const {
    return "Error Domain=" + m_domain + " Code=" + std::to_string(m_code) + " \"" +
           localizedDescription() + "\"";
}
