#pragma once
// What an image control asks of its event delegate (the form screen): where a picture taken
// on this device lies, by its file name. Optional: without an answer "img://" pictures keep
// the path the control gave them.

#include <optional>
#include <string>

#include "OptionalMethods.h"

enum class CImageRTDelegateOp { SearchLocalImagePath };

class CImageRTDelegate : public OptionalMethods<CImageRTDelegateOp> {
public:
    // The path of a file of that name in one of the form media store's folders, or none.
    virtual std::optional<std::string> SearchLocalImagePath(const std::string& /*name*/) {
        return std::nullopt;
    }
};
