#pragma once
// What the affair browser may tell a listener of the uploads its form screens make. No screen
// listens yet; every operation is optional.

#include <cstdint>
#include <string>

#include <memory>

#include "CDataSourceMessageInputObj.h"
#include "CMessageInstanceObj.h"
#include "OptionalMethods.h"
#include "Value.h"

class CAffairBrowserViewController;
class CRichTextViewController;

enum class CAffairBrowserViewControllerDelegateOp { UploadData };

class CAffairBrowserViewControllerDelegate
    : public OptionalMethods<CAffairBrowserViewControllerDelegateOp> {
public:
    // A menu step handed a sheet over instead of queueing it: the rows, the message that
    // would carry them and the value of the step's control.
    virtual void affairBrowserViewController(
        CAffairBrowserViewController& /*browser*/, CRichTextViewController& /*screen*/,
        const std::shared_ptr<CDataSourceMessageInputObj>& /*uploadData*/,
        const std::shared_ptr<CMessageInstanceObj>& /*message*/, const Value& /*result*/) {}
};
