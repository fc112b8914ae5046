#pragma once
// Look-ups over lists whose pairs are CRichTextKv (a sheet's key/value list).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CQueueDictionary.h"

// The extra key/values of the first pair with the key; nil when there is none (or the pair is
// no CRichTextKv).
std::shared_ptr<CQueueDictionary> GetRTCtrlExtendKvFromKey(const CQueueDictionary& list,
                                                           std::string_view key);
// The value text of the first pair with the key; nil when there is none.
std::optional<std::string> GetRTCtrlStringValueFromKey(const CQueueDictionary& list,
                                                       std::string_view key);
