#pragma once
// A table view: a vertical list of rows in sections, with section headers and footers and
// a table header and footer view.
//
// Only the visible rows have cells. The table asks its data source for the cells of rows
// that come into view (after a scroll, reloadData or an update) and parks the cells of
// rows that leave it under their reuse identifiers; dequeueReusableCell… hands parked
// cells out again. The geometry (row, header and footer heights) is asked for once per
// reloadData or update and kept, so that offsets map to rows by a binary search.
//
// Updates (insert/delete/reload/move of rows and sections, alone or between beginUpdates
// and endUpdates) are checked against the data source: when the counts it reports after
// the update do not equal the counts before plus insertions minus deletions, the update
// throws NSInternalInconsistencyException and the table keeps its old state. Updates
// apply at once; the animation codes are accepted and recorded.
//
// Touches select rows: a finger resting on a row highlights it (after a moment, so that a
// drag that follows at once highlights nothing), lifting it selects the row
// (willSelect, the old row's willDeselect/didDeselect, didSelect); a drag of the table
// cancels the touch and the highlight. A quick swipe to the left over a row shows its
// delete button; a tap on the button commits the deletion (commitEditingStyle), a tap
// elsewhere hides it. The test API does the same without touches: tapRow, swipeToDelete,
// confirmDelete.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "NSIndexPath.h"
#include "NSIndexSet.h"
#include "NSInternalInconsistencyException.h"
#include "UIScrollView.h"
#include "UITableViewCell.h"
#include "UITableViewHeaderFooterView.h"

class UITableView;
class UISwipeGestureRecognizer;
class UILabel;

enum class UITableViewStyle { Plain = 0, Grouped = 1 };

enum class UITableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

enum class UITableViewRowAnimation {
    Fade = 0,
    Right = 1,
    Left = 2,
    Top = 3,
    Bottom = 4,
    None = 5,
    Middle = 6,
    Automatic = 100,
};

// A height delegates answer to ask for the table's own default.
inline constexpr double UITableViewAutomaticDimension = -1;

enum class UITableViewDataSourceOp {
    NumberOfSections,
    TitleForHeader,
    TitleForFooter,
    CanEditRow,
    CommitEditingStyle,
    CanMoveRow,
    MoveRow,
    SectionIndexTitles,
    SectionForSectionIndexTitle,
};

class UITableViewDataSource : public OptionalMethods<UITableViewDataSourceOp> {
public:
    // Required.
    virtual int numberOfRowsInSection(UITableView& table, int section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        UITableView& table, const NSIndexPath& indexPath) = 0;
    // Optional.
    virtual int numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual std::optional<std::string> titleForHeaderInSection(UITableView&, int) { return {}; }
    virtual std::optional<std::string> titleForFooterInSection(UITableView&, int) { return {}; }
    virtual bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) { return true; }
    virtual void commitEditingStyle(UITableView&, UITableViewCellEditingStyle, const NSIndexPath&) {
    }
    virtual bool canMoveRowAtIndexPath(UITableView&, const NSIndexPath&) { return false; }
    virtual void moveRowAtIndexPath(UITableView&, const NSIndexPath& /*from*/,
                                    const NSIndexPath& /*to*/) {}
    // The titles of the index strip along the right edge; none shows no strip.
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) { return {}; }
    // The section a touched index title leads to (its position among the titles by default).
    virtual int sectionForSectionIndexTitle(UITableView&, const std::string& /*title*/, int index) {
        return index;
    }
};

enum class UITableViewDelegateOp {
    HeightForRow,
    HeightForHeader,
    HeightForFooter,
    ViewForHeader,
    ViewForFooter,
    WillDisplayCell,
    DidEndDisplayingCell,
    ShouldHighlightRow,
    DidHighlightRow,
    DidUnhighlightRow,
    WillSelectRow,
    DidSelectRow,
    WillDeselectRow,
    DidDeselectRow,
    EditingStyleForRow,
    TitleForDeleteConfirmation,
    ShouldIndentWhileEditing,
    WillBeginEditingRow,
    DidEndEditingRow,
    TargetIndexPathForMove,
    AccessoryButtonTapped,
};

// The table's delegate is also its scroll view's delegate: one object hears both, and the
// table passes itself, so a delegate of several tables can tell which one called.
class UITableViewDelegate : public UIScrollViewDelegate,
                            public OptionalMethods<UITableViewDelegateOp> {
public:
    using OptionalMethods<UIScrollViewDelegateOp>::responds;
    using OptionalMethods<UITableViewDelegateOp>::responds;

    virtual double heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return 44; }
    virtual double heightForHeaderInSection(UITableView&, int) { return 0; }
    virtual double heightForFooterInSection(UITableView&, int) { return 0; }
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, int) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView&, int) { return nullptr; }
    virtual void willDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath&) {}
    virtual void didEndDisplayingCell(UITableView&, UITableViewCell&, const NSIndexPath&) {}
    virtual bool shouldHighlightRowAtIndexPath(UITableView&, const NSIndexPath&) { return true; }
    virtual void didHighlightRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual void didUnhighlightRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    // Another index path redirects the selection; none refuses it.
    virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&,
                                                                const NSIndexPath& p) {
        return p;
    }
    virtual void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual std::optional<NSIndexPath> willDeselectRowAtIndexPath(UITableView&,
                                                                  const NSIndexPath& p) {
        return p;
    }
    virtual void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView&,
                                                                      const NSIndexPath&) {
        return UITableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButton(UITableView&, const NSIndexPath&) {
        return "Delete";
    }
    virtual bool shouldIndentWhileEditingRowAtIndexPath(UITableView&, const NSIndexPath&) {
        return true;
    }
    virtual void willBeginEditingRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual void didEndEditingRowAtIndexPath(UITableView&, const std::optional<NSIndexPath>&) {}
    virtual NSIndexPath targetIndexPathForMove(UITableView&, const NSIndexPath& /*from*/,
                                               const NSIndexPath& proposed) {
        return proposed;
    }
    virtual void accessoryButtonTappedForRowWithIndexPath(UITableView&, const NSIndexPath&) {}

protected:
    using OptionalMethods<UIScrollViewDelegateOp>::setResponds;
    using OptionalMethods<UITableViewDelegateOp>::setResponds;
};

// The strip of section index titles along a table's right edge: a touch or a drag over a
// title scrolls the table to the title's section.
class UITableViewIndex : public UIView {
public:
    static constexpr double kWidth = 16;
    static constexpr double kTitleHeight = 16;

    explicit UITableViewIndex(UITableView& table);
    std::string className() const override { return "UITableViewIndex"; }
    const std::vector<std::string>& titles() const { return m_titles; }
    void setTitles(std::vector<std::string> titles);
    // The title under a point of the strip's bounds; -1 above or below every title.
    int titleIndexAtPoint(CGPoint point) const;

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    // A finger on the strip picks titles; it never scrolls the table.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return false; }

private:
    void touchAt(const UITouchSet& touches);

    UITableView* m_table;
    std::vector<std::string> m_titles;
    std::vector<std::shared_ptr<UILabel>> m_labels;
    int m_lastIndex = -1;
};

class UITableView : public UIScrollView {
public:
    explicit UITableView(CGRect frame = CGRect{}, UITableViewStyle style = UITableViewStyle::Plain);
    ~UITableView() override;

    std::string className() const override { return "UITableView"; }
    UITableViewStyle style() const { return m_style; }

    // --- Data source and delegate -----------------------------------------------------
    const std::weak_ptr<UITableViewDataSource>& dataSource() const { return m_dataSource; }
    void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    const std::weak_ptr<UITableViewDelegate>& tableDelegate() const { return m_tableDelegate; }
    // Sets the scroll view's delegate too.
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    // --- Reuse ----------------------------------------------------------------------------
    using CellFactory =
        std::function<std::shared_ptr<UITableViewCell>(const std::string& reuseIdentifier)>;
    using HeaderFooterFactory = std::function<std::shared_ptr<UITableViewHeaderFooterView>(
        const std::string& reuseIdentifier)>;
    // registerClass:forCellReuseIdentifier: — the factory makes the cells of the identifier.
    void registerCellFactory(const std::string& reuseIdentifier, CellFactory factory);
    template <class Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerCellFactory(reuseIdentifier, [](const std::string& id) {
            return std::make_shared<Cell>(UITableViewCellStyle::Default, id);
        });
    }
    void registerHeaderFooterFactory(const std::string& reuseIdentifier,
                                     HeaderFooterFactory factory);
    template <class View>
    void registerHeaderFooterClass(const std::string& reuseIdentifier) {
        registerHeaderFooterFactory(
            reuseIdentifier, [](const std::string& id) { return std::make_shared<View>(id); });
    }
    // A parked cell of the identifier (prepared for reuse), else a new one when a class is
    // registered, else none.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(
        const std::string& reuseIdentifier);
    // Always a cell: throws NSInternalInconsistencyException when nothing is registered.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(
        const std::string& reuseIdentifier, const NSIndexPath& indexPath);
    std::shared_ptr<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(
        const std::string& reuseIdentifier);

    // --- Data and geometry ------------------------------------------------------------
    // Forgets the cells and geometry and asks the data source and delegate again; ends the
    // selection.
    void reloadData();
    int numberOfSections();
    int numberOfRowsInSection(int section);
    CGRect rectForSection(int section);
    CGRect rectForHeaderInSection(int section);
    CGRect rectForFooterInSection(int section);
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    std::vector<NSIndexPath> indexPathsForRowsInRect(CGRect rect);

    // --- Visible rows -----------------------------------------------------------------------
    // The cells of the visible rows, top to bottom (brought up to date first).
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    // The row's cell when the row is visible, else none.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell);
    // The header or footer view showing for the section, if any.
    std::shared_ptr<UIView> headerViewForSection(int section);
    std::shared_ptr<UIView> footerViewForSection(int section);
    // Cells made by the data source and not yet released (visible plus parked).
    size_t parkedCellCount() const;

    // --- Updates ----------------------------------------------------------------------------
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void insertSections(const NSIndexSet& sections, UITableViewRowAnimation animation);
    void deleteSections(const NSIndexSet& sections, UITableViewRowAnimation animation);
    void reloadSections(const NSIndexSet& sections, UITableViewRowAnimation animation);
    void moveSection(int section, int newSection);
    void moveRowAtIndexPath(const NSIndexPath& from, const NSIndexPath& to);
    // The animation codes of the updates applied, in order (for tests).
    const std::vector<UITableViewRowAnimation>& updateAnimations() const {
        return m_updateAnimations;
    }

    // --- Selection and scrolling --------------------------------------------------------------
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return m_selected; }
    // Selects without telling the delegate; scrolls the row into view by the position
    // (none: not at all when visible, else minimally).
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                              UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);
    void scrollToNearestSelectedRow(UITableViewScrollPosition position, bool animated);

    // --- Editing --------------------------------------------------------------------------
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { setEditing(editing, false); }
    void setEditing(bool editing, bool animated);

    // --- Appearance -------------------------------------------------------------------------
    const std::shared_ptr<UIView>& tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    UITableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    const std::shared_ptr<UIColor>& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::shared_ptr<UIColor> color);
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(UIEdgeInsets insets);
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height);

    // --- Test API -----------------------------------------------------------------------------
    // A tap on the row as a finger would do it: shouldHighlight, highlight, then willSelect
    // (which may redirect or refuse), the old row's willDeselect/didDeselect, didSelect.
    // The row is scrolled into view first. False when nothing was selected.
    bool tapRow(const NSIndexPath& indexPath);
    // A swipe to the left over the row: shows the delete button when the data source lets
    // the row be edited and commits editing (willBeginEditingRow). False otherwise.
    bool swipeToDelete(const NSIndexPath& indexPath);
    // A tap on the delete button shown by swipeToDelete: commitEditingStyle(Delete), then
    // didEndEditingRow. False when no button shows.
    bool confirmDelete();
    // Hides a delete button without committing (didEndEditingRow).
    void cancelDelete();
    // The texts the row shows (text label, detail label), empty when it has no cell.
    std::vector<std::string> textsOfRow(const NSIndexPath& indexPath);
    // The strip of index titles, none while the data source gives no titles.
    std::shared_ptr<UITableViewIndex> sectionIndexView() const { return m_indexView; }
    // A touch on the index title at the position: asks the data source for its section and
    // scrolls that section to the top. False for a position outside the titles.
    bool touchSectionIndexTitle(int index);
    // The same for the first title of the text; false when no title has it.
    bool tapSectionIndexTitle(const std::string& title);

    // --- Internals ------------------------------------------------------------------------------
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void layoutSubviews() override;
    void setContentOffset(CGPoint offset) override;
    using UIScrollView::setContentOffset;

private:
    struct Section {
        double header = 0;
        double footer = 0;
        double top = 0;               // of the header
        std::vector<double> rowTops;  // relative to the content top, per row, plus the end
        int rows() const { return static_cast<int>(rowTops.size()) - 1; }
        double end() const { return rowTops.back() + footer; }
    };
    struct PendingUpdate;

    void ensureGeometry();
    void computeGeometry();
    void updateVisibleCells();
    void parkCell(const NSIndexPath& path, const std::shared_ptr<UITableViewCell>& cell);
    void dropAllCells();
    void parkHeaderFooter(const std::shared_ptr<UIView>& view);
    void placeHeaderFooterViews(CGRect visible);
    void configureCell(UITableViewCell& cell, const NSIndexPath& path);
    double headerHeightFor(int section, bool hasTitle);
    double footerHeightFor(int section, bool hasTitle);
    bool validPath(const NSIndexPath& path);
    void checkPath(const NSIndexPath& path, const char* operation);
    void applyPendingUpdate();
    void selectInternal(const std::optional<NSIndexPath>& path);
    // The two halves of a tap: the finger down (highlight) and lifted (selection).
    bool pressRow(const NSIndexPath& indexPath);
    bool releaseRow(const NSIndexPath& indexPath, bool select);
    void updateSectionIndex();
    std::shared_ptr<UITableViewDataSource> source() const { return m_dataSource.lock(); }
    std::shared_ptr<UITableViewDelegate> tdelegate() const { return m_tableDelegate.lock(); }

    UITableViewStyle m_style;
    std::weak_ptr<UITableViewDataSource> m_dataSource;
    std::weak_ptr<UITableViewDelegate> m_tableDelegate;

    std::unordered_map<std::string, CellFactory> m_cellFactories;
    std::unordered_map<std::string, HeaderFooterFactory> m_headerFactories;
    std::unordered_map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> m_parkedCells;
    std::unordered_map<std::string, std::vector<std::shared_ptr<UITableViewHeaderFooterView>>>
        m_parkedHeaders;

    std::vector<Section> m_sections;
    double m_rowsTop = 0;  // below the table header view
    bool m_geometryValid = false;
    bool m_cellsValid = false;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> m_visible;
    std::map<int, std::shared_ptr<UIView>> m_headerViews;
    std::map<int, std::shared_ptr<UIView>> m_footerViews;

    int m_updateDepth = 0;
    std::unique_ptr<PendingUpdate> m_pending;
    std::vector<UITableViewRowAnimation> m_updateAnimations;

    std::optional<NSIndexPath> m_selected;
    std::optional<NSIndexPath> m_swiped;
    std::optional<NSIndexPath> m_pressed;
    bool m_pressHighlighted = false;
    std::shared_ptr<Timer> m_pressTimer;
    std::shared_ptr<UISwipeGestureRecognizer> m_deleteSwipe;
    bool m_allowsSelection = true;
    bool m_allowsSelectionDuringEditing = false;
    bool m_editing = false;
    bool m_updatingCells = false;

    std::shared_ptr<UITableViewIndex> m_indexView;
    bool m_indexValid = false;

    std::shared_ptr<UIView> m_tableHeaderView;
    std::shared_ptr<UIView> m_tableFooterView;
    std::shared_ptr<UIView> m_backgroundView;
    UITableViewCellSeparatorStyle m_separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    std::shared_ptr<UIColor> m_separatorColor;
    UIEdgeInsets m_separatorInset{0, 15, 0, 0};
    double m_rowHeight = 44;
    double m_sectionHeaderHeight = 22;
    double m_sectionFooterHeight = 22;
};
