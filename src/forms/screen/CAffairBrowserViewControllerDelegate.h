#pragma once
// What the affair browser may tell a listener of the uploads its form screens make. No screen
// listens yet; every operation is optional.

#include <cstdint>
#include <string>

#include "OptionalMethods.h"
#include "Value.h"

class CAffairBrowserViewController;
class CRichTextViewController;

enum class CAffairBrowserViewControllerDelegateOp { UploadData };

class CAffairBrowserViewControllerDelegate
    : public OptionalMethods<CAffairBrowserViewControllerDelegateOp> {
public:
    virtual void affairBrowserViewController(CAffairBrowserViewController& /*browser*/,
                                             CRichTextViewController& /*screen*/,
                                             const Value& /*uploadData*/,
                                             const std::string& /*message*/, int32_t /*result*/) {}
};
