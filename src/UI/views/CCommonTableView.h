#pragma once
// A grouped, settings-style table: a view around a grouped platform table that draws each
// row's lines by its position in its section, spaces the sections evenly, turns header and
// footer texts into wrapped grey captions, and passes every table question on to its own
// delegate with itself (not the inner table) as the first argument.
//
// Section spacing: a header or footer without a title or height of its own is half the
// section space high, the first header the top of the edge insets and the last footer
// their bottom; a height that comes out 0 is answered as 0.01 (the platform takes 0 for
// its own default).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCommonTableViewCell.h"
#include "OptionalMethods.h"
#include "UITableView.h"
#include "UIView.h"

class CCommonTableView;

enum class CCommonTableViewDelegateOp {
    NumberOfSections,
    HeightForRow,
    ShouldHighlightRow,
    WillSelectRow,
    WillDeselectRow,
    DidSelectRow,
    DidDeselectRow,
    HeightForHeader,
    HeightForFooter,
    ViewForHeader,
    ViewForFooter,
    TitleForHeader,
    TitleForFooter,
    EditingStyleForRow,
    TitleForDeleteConfirmation,
    ShouldIndentWhileEditing,
    WillBeginEditingRow,
    DidEndEditingRow,
    CanMoveRow,
    TargetIndexPathForMove,
    CommitEditingStyle,
    MoveRow,
};

// The two row questions are required; declare the optional ones answered with setResponds.
// The defaults below are what the table uses for a question not answered.
class CCommonTableViewDelegate : public OptionalMethods<CCommonTableViewDelegateOp> {
public:
    virtual int commonTableViewNumberOfRowsInSection(CCommonTableView& table, int section) = 0;
    // Cells must be CCommonTableViewCells (the table tells them their position).
    virtual std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) = 0;

    virtual int numberOfSectionInCommonTableView(CCommonTableView&) { return 1; }
    virtual CGFloat commonTableViewHeightForRowAtIndexPath(CCommonTableView&, const NSIndexPath&) {
        return 44;
    }
    virtual bool commonTableViewShouldHighlightRowAtIndexPath(CCommonTableView&,
                                                              const NSIndexPath&) {
        return true;
    }
    virtual std::optional<NSIndexPath> commonTableViewWillSelectRowAtIndexPath(
        CCommonTableView&, const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual std::optional<NSIndexPath> commonTableViewWillDeselectRowAtIndexPath(
        CCommonTableView&, const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void commonTableViewDidSelectRowAtIndexPath(CCommonTableView&, const NSIndexPath&) {}
    virtual void commonTableViewDidDeselectRowAtIndexPath(CCommonTableView&, const NSIndexPath&) {}
    virtual CGFloat commonTableViewHeightForHeaderInSection(CCommonTableView&, int) { return 0; }
    virtual CGFloat commonTableViewHeightForFooterInSection(CCommonTableView&, int) { return 0; }
    virtual std::shared_ptr<UIView> commonTableViewViewForHeaderInSection(CCommonTableView&, int) {
        return nullptr;
    }
    virtual std::shared_ptr<UIView> commonTableViewViewForFooterInSection(CCommonTableView&, int) {
        return nullptr;
    }
    // A title wins over the height and the view.
    virtual std::optional<std::string> commonTableViewTitleForHeaderInSection(CCommonTableView&,
                                                                              int) {
        return std::nullopt;
    }
    virtual std::optional<std::string> commonTableViewTitleForFooterInSection(CCommonTableView&,
                                                                              int) {
        return std::nullopt;
    }
    virtual UITableViewCellEditingStyle commonTableViewEditingStyleForRowAtIndexPath(
        CCommonTableView&, const NSIndexPath&) {
        return UITableViewCellEditingStyle::None;
    }
    virtual std::string commonTableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        CCommonTableView&, const NSIndexPath&) {
        return "删除";
    }
    virtual bool commonTableViewShouldIndentWhileEditingRowAtIndexPath(CCommonTableView&,
                                                                       const NSIndexPath&) {
        return true;
    }
    virtual void commonTableViewWillBeginEditingRowAtIndexPath(CCommonTableView&,
                                                               const NSIndexPath&) {}
    virtual void commonTableViewDidEndEditingRowAtIndexPath(CCommonTableView&,
                                                            const std::optional<NSIndexPath>&) {}
    virtual bool commonTableViewCanMoveRowAtIndexPath(CCommonTableView&, const NSIndexPath&) {
        return false;
    }
    virtual NSIndexPath commonTableViewTargetIndexPathForMoveFromRowAtIndexPath(
        CCommonTableView&, const NSIndexPath& /*from*/, const NSIndexPath& proposed) {
        return proposed;
    }
    virtual void commonTableViewCommitEditingStyle(CCommonTableView&, UITableViewCellEditingStyle,
                                                   const NSIndexPath&) {}
    virtual void commonTableViewMoveRowAtIndexPath(CCommonTableView&, const NSIndexPath& /*from*/,
                                                   const NSIndexPath& /*to*/) {}
};

class CCommonTableView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "cell";
    static constexpr CGFloat kCaptionFontSize = 13;
    static constexpr CGFloat kMinimumSectionHeight = 0.01;

    explicit CCommonTableView(CGRect frame = CGRect{});
    ~CCommonTableView() override;
    std::string className() const override { return "CCommonTableView"; }

    // The inner grouped table; it always fills the view.
    const std::shared_ptr<UITableView>& tableView();
    std::weak_ptr<CCommonTableViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CCommonTableViewDelegate> delegate);
    CGFloat sectionSpace() const { return m_sectionSpace; }
    void setSectionSpace(CGFloat space) { m_sectionSpace = space; }
    // Top: the first header's default height; bottom: the last footer's.
    UIEdgeInsets edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(UIEdgeInsets insets) { m_edgeInsets = insets; }

    // --- Passed to the inner table ------------------------------------------------------
    void registerCellFactory(const std::string& identifier, UITableView::CellFactory factory);
    template <class Cell>
    void registerClass(const std::string& identifier) {
        tableView()->registerClass<Cell>(identifier);
    }
    void registerHeaderFooterFactory(const std::string& identifier,
                                     UITableView::HeaderFooterFactory factory);
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(
        const std::string& identifier);
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(
        const std::string& identifier, const NSIndexPath& indexPath);
    std::shared_ptr<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(
        const std::string& identifier);
    void reloadData();
    void beginUpdates();
    void endUpdates();
    void insertSections(const NSIndexSet& sections, UITableViewRowAnimation animation);
    void deleteSections(const NSIndexSet& sections, UITableViewRowAnimation animation);
    void reloadSections(const NSIndexSet& sections, UITableViewRowAnimation animation);
    void moveSection(int section, int newSection);
    bool isEditing();
    void setEditing(bool editing);
    void setEditing(bool editing, bool animated);
    int numberOfSections();
    int numberOfRowsInSection(int section);
    CGRect rectForSection(int section);
    CGRect rectForHeaderInSection(int section);
    CGRect rectForFooterInSection(int section);
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell);
    std::vector<NSIndexPath> indexPathsForRowsInRect(CGRect rect);
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                              UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);
    // These also redraw the lines of the rows on show (their positions change).
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void moveRowAtIndexPath(const NSIndexPath& from, const NSIndexPath& to);
    // Every row on show takes its position anew.
    void resetVisibleCellsLocation();

    // Captions: the size of a header or footer text (zero for an empty one) and its view.
    CGSize sizeOfAttachTitle(const std::string& title, bool isHeader, int section);
    std::shared_ptr<UIView> viewForAttachTitle(const std::string& title, bool isHeader,
                                               int section);

    // --- As the inner table's data source and delegate ----------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) override;
    int numberOfSectionsInTableView(UITableView& table) override;
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style,
                            const NSIndexPath& indexPath) override;
    bool canMoveRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void moveRowAtIndexPath(UITableView& table, const NSIndexPath& from,
                            const NSIndexPath& to) override;

    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView& table, int section) override;
    double heightForFooterInSection(UITableView& table, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& table, int section) override;
    void willDisplayCell(UITableView& table, UITableViewCell& cell,
                         const NSIndexPath& indexPath) override;
    bool shouldHighlightRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView& table,
                                                        const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    std::optional<NSIndexPath> willDeselectRowAtIndexPath(UITableView& table,
                                                          const NSIndexPath& indexPath) override;
    void didDeselectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(
        UITableView& table, const NSIndexPath& indexPath) override;
    std::string titleForDeleteConfirmationButton(UITableView& table,
                                                 const NSIndexPath& indexPath) override;
    bool shouldIndentWhileEditingRowAtIndexPath(UITableView& table,
                                                const NSIndexPath& indexPath) override;
    void willBeginEditingRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void didEndEditingRowAtIndexPath(UITableView& table,
                                     const std::optional<NSIndexPath>& indexPath) override;
    NSIndexPath targetIndexPathForMove(UITableView& table, const NSIndexPath& from,
                                       const NSIndexPath& proposed) override;

    void didMoveToSuperview() override;

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    using Op = CCommonTableViewDelegateOp;
    // The inner table hears this view once it is owned by a shared pointer.
    void connect();
    std::shared_ptr<CCommonTableViewDelegate> answering(Op op) const;
    std::optional<std::string> titleFor(bool isHeader, int section);
    CGFloat sectionHeight(bool isHeader, int section);
    bool isLastSection(int section);

    std::shared_ptr<UITableView> m_tableView;
    std::weak_ptr<CCommonTableViewDelegate> m_delegate;
    CGFloat m_sectionSpace = 15;
    UIEdgeInsets m_edgeInsets{15, 0, 15, 0};
    bool m_connected = false;
};
