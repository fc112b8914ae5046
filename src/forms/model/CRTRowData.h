#pragma once
// Helpers the data-bound attributes (list, fold list, table grid) share to turn result rows
// into row data: cell look-ups, key filling, highlight rules and the main-thread hand-over.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "CRowObj.h"
#include "Value.h"

class CRichTextFrameAtt;

namespace rtrowdata {

// Column names compare without regard to letter case.
bool sameColumn(std::string_view a, std::string_view b);
// The value of the first cell (or, with `last`, the last) whose item code names the column;
// nothing when the row has no such cell. A cell without value gives "".
std::optional<std::string> cellValue(const CRowObj& row, std::string_view column,
                                     bool last = false);
// The row as item code -> value text ("" for a cell without value).
Dictionary rowValues(const CRowObj& row);
// A value as it is shown in a total or a statistics cell.
std::string formatTotal(double total);
// YES for a signed or unsigned decimal number text ("-1", "2.5").
bool isNumberText(std::string_view text);
// Every key reference replaced, left to right, by the value of its key: first the row's
// values, then the page's controls; a key without value is replaced by the bare key. Inserted
// values are not expanded again.
std::string fillKeys(const CRichTextFrameAtt* frame, std::string_view text, const Dictionary& row);
// The highlight rule for one row: after filling, "le:" and an id name a logic expression of
// the page whose non-zero integer value holds; any other text is a condition list. An empty
// rule, an empty filled text or a failing expression does not hold.
bool highlightHolds(const CRichTextFrameAtt* frame, const std::optional<std::string>& rule,
                    const Dictionary& row);
// Runs the block on the main thread: at once there, else queued without waiting.
void onMainThread(std::function<void()> block);

}  // namespace rtrowdata
