#pragma once
// What the list control asks of the form screen (its event delegate): to follow the list's link
// for the row whose source values the list has just stored in its attribute, and the local path
// of a row image by its file name. The page's parts of the protocol (the filter picker and the
// barcode reader) are the page's control-delegate operations ListRTSearchFilterClick and
// ListRTBarCodeClick. Both operations are optional: the screen declares the ones it answers.

#include <memory>
#include <optional>
#include <string>

#include "CStaticTextRTAtt.h"
#include "OptionalMethods.h"

class CRichTextCtrl;

enum class CListRTDelegateOp {
    ItemClick,
    ImageStorePath,
};

class CListRTDelegate : public OptionalMethods<CListRTDelegateOp> {
public:
    virtual void ListRTItemClick(CRichTextCtrl& /*ctrl*/,
                                 const std::shared_ptr<CStaticTextRTAtt>& /*linkAtt*/) {}
    // Where the image of that file name is kept; nothing for a name that cannot be a file.
    virtual std::optional<std::string> ImageStorePath(const std::string& /*name*/) {
        return std::nullopt;
    }
};
