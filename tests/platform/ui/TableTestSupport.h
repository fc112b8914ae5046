/*
 * Serves a table from the nested string lists in rows and answers its data source, delegate and
 * scroll callbacks from the public fields a test sets beforehand: headerTitles, footerTitles,
 * headerHeights, heights, redirect, notEditable, nilCells and logDisplay. The constructor tells
 * each role which optional ops this object answers; scroll callbacks are announced only when
 * listenToScrolling is called. Most callbacks append a line to calls, usually "name section.row",
 * so a test can compare the exact order it heard. Call fill before the table first loads, since
 * row counts read rows directly.
 */
#pragma once
// A table data source and delegate over lists of strings that writes down the calls it
// hears (for the table tests and the scripted scenario).

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "UITableView.h"

// Serves as both roles, so one shared object can be passed to setDataSource and to setDelegate.
class ListData : public UITableViewDataSource, public UITableViewDelegate {
public:
    ListData() {
        // Lists the optional data source ops this object answers; scroll-view ops are left out
        // here and added only by listenToScrolling.
        UITableViewDataSource::setResponds(
            {UITableViewDataSourceOp::NumberOfSections, UITableViewDataSourceOp::TitleForHeader,
             UITableViewDataSourceOp::TitleForFooter, UITableViewDataSourceOp::CanEditRow,
             UITableViewDataSourceOp::CommitEditingStyle});
        UITableViewDelegate::setResponds(
            {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::HeightForHeader,
             UITableViewDelegateOp::ShouldHighlightRow, UITableViewDelegateOp::DidHighlightRow,
             UITableViewDelegateOp::DidUnhighlightRow, UITableViewDelegateOp::WillSelectRow,
             UITableViewDelegateOp::DidSelectRow, UITableViewDelegateOp::WillDeselectRow,
             UITableViewDelegateOp::DidDeselectRow,
             UITableViewDelegateOp::TitleForDeleteConfirmation,
             UITableViewDelegateOp::WillBeginEditingRow, UITableViewDelegateOp::DidEndEditingRow,
             UITableViewDelegateOp::WillDisplayCell});
    }

    // Sections of rows named "section.row".
    void fill(const std::vector<int>& counts) {
        // Clearing first means a second call replaces the sections rather than appending;
        // fill({10, 10, 10}) gives three sections named "0.0" to "2.9".
        rows.clear();
        for (size_t s = 0; s < counts.size(); ++s) {
            rows.emplace_back();
            for (int r = 0; r < counts[s]; ++r)
                rows.back().push_back(std::to_string(s) + "." + std::to_string(r));
        }
    }
    void listenToScrolling() {
        UITableViewDelegate::setResponds(
            {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::WillBeginDragging,
             UIScrollViewDelegateOp::WillEndDragging, UIScrollViewDelegateOp::DidEndDragging,
             UIScrollViewDelegateOp::WillBeginDecelerating,
             UIScrollViewDelegateOp::DidEndDecelerating,
             UIScrollViewDelegateOp::DidEndScrollingAnimation});
    }

    // --- Data source ---
    int numberOfSectionsInTableView(UITableView&) override { return static_cast<int>(rows.size()); }
    // at() throws std::out_of_range for a section past rows, whereas cellForRowAtIndexPath indexes
    // without a check.
    int numberOfRowsInSection(UITableView&, int section) override {
        return static_cast<int>(rows.at(static_cast<size_t>(section)).size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& p) override {
        // With nilCells set, every cell request returns null, so a test can see how the table
        // copes.
        if (nilCells) return nullptr;
        // Only cells built here raise cellsMade, so a test can tell fresh cells from reused ones.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "row");
            ++cellsMade;
        }
        cell->textLabel()->setText(
            rows[static_cast<size_t>(p.section())][static_cast<size_t>(p.row())]);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, int s) override {
        // A missing or empty entry gives no title: with headerTitles {"A", "", "F"}, section 1 has
        // no header.
        if (static_cast<size_t>(s) >= headerTitles.size() ||
            headerTitles[static_cast<size_t>(s)].empty())
            return {};
        return headerTitles[static_cast<size_t>(s)];
    }
    std::optional<std::string> titleForFooterInSection(UITableView&, int s) override {
        if (static_cast<size_t>(s) >= footerTitles.size() ||
            footerTitles[static_cast<size_t>(s)].empty())
            return {};
        return footerTitles[static_cast<size_t>(s)];
    }
    bool canEditRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        add("canEdit", p);
        // Only the one path in notEditable is refused; when it is unset, every row is editable.
        return !(notEditable && *notEditable == p);
    }
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle,
                            const NSIndexPath& p) override {
        add("commit", p);
        // The row leaves the model before deleteRowsAtIndexPaths, so the counts the table reads
        // again already match: ten rows become nine.
        auto& section = rows[static_cast<size_t>(p.section())];
        section.erase(section.begin() + p.row());
        table.deleteRowsAtIndexPaths({p}, UITableViewRowAnimation::Automatic);
    }

    // --- Delegate ---
    double heightForRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        // Rows not listed in heights take 44, the height the section index test uses for its sums.
        auto found = heights.find(p);
        return found == heights.end() ? 44 : found->second;
    }
    double heightForHeaderInSection(UITableView&, int s) override {
        // Sections past the end of headerHeights ask for UITableViewAutomaticDimension.
        if (static_cast<size_t>(s) < headerHeights.size())
            return headerHeights[static_cast<size_t>(s)];
        return UITableViewAutomaticDimension;
    }
    bool shouldHighlightRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        add("shouldHighlight", p);
        return true;
    }
    void didHighlightRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        add("didHighlight", p);
    }
    void didUnhighlightRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        add("didUnhighlight", p);
    }
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&,
                                                        const NSIndexPath& p) override {
        add("willSelect", p);
        // Each willSelect call consumes one queued answer, which may be an empty optional; once
        // the queue is empty, the path asked for is echoed back.
        if (!redirect.empty()) {
            auto answer = redirect.front();
            redirect.pop_front();
            return answer;
        }
        return p;
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        add("didSelect", p);
    }
    std::optional<NSIndexPath> willDeselectRowAtIndexPath(UITableView&,
                                                          const NSIndexPath& p) override {
        add("willDeselect", p);
        return p;
    }
    void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        add("didDeselect", p);
    }
    std::string titleForDeleteConfirmationButton(UITableView&, const NSIndexPath& p) override {
        add("titleForDelete", p);
        return "Remove";
    }
    void willBeginEditingRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        add("willBeginEditing", p);
    }
    void didEndEditingRowAtIndexPath(UITableView&, const std::optional<NSIndexPath>& p) override {
        // An absent path is logged as "didEndEditing -1.-1".
        add("didEndEditing", p.value_or(NSIndexPath(-1, -1)));
    }
    void willDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath& p) override {
        // Display calls are logged only when logDisplay is set, keeping calls short in the other
        // tests.
        if (logDisplay) add("willDisplay", p);
    }

    // --- Scrolling ---
    void scrollViewDidScroll(UIScrollView& s) override {
        // The offset is truncated to an int, so 300.7 logs as "didScroll 300".
        calls.push_back("didScroll " + std::to_string(static_cast<int>(s.contentOffset().y)));
    }
    void scrollViewWillBeginDragging(UIScrollView&) override {
        calls.push_back("willBeginDragging");
    }
    void scrollViewWillEndDragging(UIScrollView&, CGPoint v, CGPoint& target) override {
        // The velocity prints with std::to_string's six decimals, while the target is truncated to
        // an int.
        calls.push_back("willEndDragging velocity " + std::to_string(v.y) + " target " +
                        std::to_string(static_cast<int>(target.y)));
    }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        calls.push_back(std::string("didEndDragging willDecelerate=") + (decelerate ? "1" : "0"));
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override {
        calls.push_back("willBeginDecelerating");
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override {
        calls.push_back("didEndDecelerating");
    }

    // Section by section, then row by row; fill builds it and commitEditingStyle erases rows from
    // it.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> headerTitles;
    std::vector<std::string> footerTitles;
    std::vector<double> headerHeights;
    std::map<NSIndexPath, double> heights;
    std::deque<std::optional<NSIndexPath>> redirect;
    std::optional<NSIndexPath> notEditable;
    std::vector<std::string> calls;
    int cellsMade = 0;
    bool nilCells = false;
    bool logDisplay = false;

private:
    // Joins the name and path with a space and a dot, giving lines such as "didSelect 1.3".
    void add(const std::string& what, const NSIndexPath& p) {
        calls.push_back(what + " " + std::to_string(p.section()) + "." + std::to_string(p.row()));
    }
};
