#pragma once
// A two-level list whose heads fold and unfold: each head is a tappable section header
// showing a title, the number of its sub items and an arrow; a tap inserts or deletes the
// rows of its sub items and turns the arrow. The list can keep one section open at a time,
// mark one chosen sub item with a check mark and let sub items be deleted with the delete
// gesture. Its delegate may replace anything it shows.
//
// Every row update is computed from the list's own model: when the table's idea of the
// rows no longer matches the model (heads or sub items added without a reload), a toggle
// reloads the list instead of updating rows, so the table's consistency check never fails.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCustomBaseTableView.h"
#include "CItemData.h"
#include "CQueueDictionary.h"
#include "NSIndexPath.h"
#include "UIButton.h"
#include "UIImage.h"

class CFoldList;

enum class CFoldListDelegateOp {
    WorkflowImage,
    PullRefreshFoldList,
    CompareAttr,
    CheckMarkKeyName,
    SubItemDelete,
    CellForRow,
    ViewForHeader,
    HeightForRow,
    HeightForHeader,
    HeadTitle,
    TitleImage,
    TextImage,
    HeadClick,
    OneSectionWillFold,
    OneSectionDidFold,
    WillSelectRow,
    DidSelectRow,
};

// Every operation is optional: declare the ones answered with setResponds. Those not
// answered fall back to the list's defaults.
class CFoldListDelegate : public OptionalMethods<CFoldListDelegateOp> {
public:
    // The image of a default sub-item cell, from the item's attributes (asked first).
    virtual std::shared_ptr<UIImage> WorkflowImage(const Dictionary& /*attrs*/) { return nullptr; }
    // The refresh header was released: the owner reloads.
    virtual void PullRefreshFoldList() {}
    // Declared for owners; the list does not ask it.
    virtual bool compareAttr(const Dictionary& /*attrs*/) { return false; }
    // The attribute holding a sub item's check mark; without one no marks are shown or kept.
    virtual std::string CheckMarkKeyName() { return {}; }
    // A sub item is about to be deleted by the delete gesture.
    virtual void SubItemDelete(const NSIndexPath& /*indexPath*/) {}
    // Replaces the default sub-item cell (none keeps the default).
    virtual std::shared_ptr<UITableViewCell> FoldListTextCellForRowAtIndexPath(
        CFoldList& /*list*/, const std::string& /*text*/, const NSIndexPath& /*indexPath*/) {
        return nullptr;
    }
    // Replaces the default head view (none keeps the default).
    virtual std::shared_ptr<UIView> FoldListTitleViewForHeaderInSection(
        CFoldList& /*list*/, const std::string& /*title*/, int /*section*/) {
        return nullptr;
    }
    virtual double FoldListHeightForRowAtIndexPath(CFoldList& /*list*/,
                                                   const NSIndexPath& /*indexPath*/) {
        return 50;
    }
    virtual double FoldListHeightForHeaderInSection(CFoldList& /*list*/, int /*section*/) {
        return 50;
    }
    // The text of the default head.
    virtual std::string FoldListTitle(CFoldList& /*list*/, const std::string& headTitle,
                                      int /*section*/) {
        return headTitle;
    }
    // The icon at the left of the default head.
    virtual std::shared_ptr<UIImage> FoldListTitleImage(CFoldList& /*list*/, int /*section*/) {
        return nullptr;
    }
    // The image of a default sub-item cell when WorkflowImage gave none.
    virtual std::shared_ptr<UIImage> FoldListTextImage(CFoldList& /*list*/,
                                                       const NSIndexPath& /*indexPath*/) {
        return nullptr;
    }
    // A visible head was tapped, before it folds or unfolds.
    virtual void HeadClick(CFoldList& /*list*/, int /*section*/) {}
    // Another section is about to be folded (and has been) because one section stays open.
    virtual void OneSectionWillFold(CFoldList& /*list*/, int /*section*/) {}
    virtual void OneSectionDidFold(CFoldList& /*list*/, int /*section*/) {}
    // The row to select instead; none prevents the selection.
    virtual std::optional<NSIndexPath> FoldListAttrsWillSelectRowAtIndexPath(
        CFoldList& /*list*/, const Dictionary& /*attrs*/, const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void FoldListAttrsDidSelectRowAtIndexPath(CFoldList& /*list*/,
                                                      const Dictionary& /*attrs*/,
                                                      const NSIndexPath& /*indexPath*/) {}
};

class CFoldList : public CCustomBaseTableView,
                  public CCustomBaseTableViewDelegate,
                  public UITableViewDataSource {
public:
    // Tags of the default head's icon and arrow and of the default cell's label and image.
    static constexpr long kHeadIconTag = 100;
    static constexpr long kHeadArrowTag = 101;
    static constexpr long kCellTextTag = 1000;
    static constexpr long kCellImageTag = 2000;
    static constexpr const char* kCellReuseIdentifier = "head";
    static constexpr double kDefaultHeight = 50;
    static constexpr CGFloat kHeadWidth = 320;
    // The largest side of a default cell's image.
    static constexpr CGFloat kCellImageSide = 36;
    static constexpr double kArrowTurnDuration = 0.25;
    static constexpr double kExpandDelay = 0.05;
    // Accessory modes of the default sub-item cells.
    static constexpr int kAccessoryDisclosure = 1;
    static constexpr int kAccessorySingleChoice = 3;

    using HeadTitleBlock = std::function<std::string(const Value& key)>;
    using SubTitleBlock = std::function<std::string(const Value& element)>;
    using AttrsBlock = std::function<Dictionary(const NSIndexPath& indexPath)>;

    explicit CFoldList(CGRect frame = CGRect{});

    std::string className() const override { return "CFoldList"; }

    // Becomes its own delegate and data source (after it is owned by a shared pointer).
    void attachSelf();

    // --- Model --------------------------------------------------------------------------
    // A folded head.
    void AddHead(const std::string& title);
    // A sub item of the head with a copy of the attributes; nothing for an unknown head.
    void AddHeadSub(size_t head, const std::string& title, const Dictionary& attrs = {});
    void AddLastHeadSub(const std::string& title, const Dictionary& attrs = {});
    // One head per entry of the container (titled by the key), one sub item per element of
    // the entry's array value. Missing blocks use the values' own texts and no attributes.
    void AddItem(const CQueueDictionary& items, const HeadTitleBlock& headTitle,
                 const SubTitleBlock& subTitle, const AttrsBlock& attrs);
    // Drops every head and forgets the marked sub item.
    void ResetHead();

    // --- Folding --------------------------------------------------------------------------
    // Folds or unfolds the section kExpandDelay later, as a tap on its head would (without
    // telling the delegate of a tap).
    void ExpandFoldItem(int section);
    // The action of a head: ignored unless the head lies at least partly in view.
    void HeadClick(UIButton& head);

    // --- Selection and deletion -------------------------------------------------------------
    // The sub item last marked in single-choice mode; none when it is gone.
    std::shared_ptr<CItemData> GetCheckMarkItemData() const;
    // Removes the sub item and reloads; nothing for a path outside the model.
    void deleteLastSelectedCell(const NSIndexPath& indexPath);

    // --- Properties -----------------------------------------------------------------------------
    std::vector<std::shared_ptr<CItemData>>& m_arHead() { return _arHead; }
    void setM_arHead(std::vector<std::shared_ptr<CItemData>> heads) { _arHead = std::move(heads); }
    std::shared_ptr<CFoldListDelegate> m_foldlistdelegate() const {
        return _foldlistdelegate.lock();
    }
    void setM_foldlistdelegate(std::weak_ptr<CFoldListDelegate> delegate) {
        _foldlistdelegate = std::move(delegate);
    }
    int tableViewCellaccessoryType() const { return _tableViewCellaccessoryType; }
    void setTableViewCellaccessoryType(int type) { _tableViewCellaccessoryType = type; }
    const std::optional<NSIndexPath>& lastIndexPath() const { return _lastIndexPath; }
    bool m_bCanEdit() const { return _bCanEdit; }
    void setM_bCanEdit(bool canEdit) { _bCanEdit = canEdit; }
    bool m_bShowheadsection() const { return _bShowheadsection; }
    void setM_bShowheadsection(bool show) { _bShowheadsection = show; }
    bool m_bOnesectionunfold() const { return _bOnesectionunfold; }
    void setM_bOnesectionunfold(bool one) { _bOnesectionunfold = one; }
    const std::shared_ptr<UIImage>& m_headbgimage() const { return _headbgimage; }
    void setM_headbgimage(std::shared_ptr<UIImage> image) { _headbgimage = std::move(image); }
    const std::shared_ptr<UIImage>& m_headcellarrow() const { return _headcellarrow; }
    void setM_headcellarrow(std::shared_ptr<UIImage> image) { _headcellarrow = std::move(image); }
    const std::shared_ptr<UIImage>& m_cellselectedimage() const { return _cellselectedimage; }
    void setM_cellselectedimage(std::shared_ptr<UIImage> image) {
        _cellselectedimage = std::move(image);
    }
    const std::shared_ptr<UIImage>& m_cellbgimage() const { return _cellbgimage; }
    void setM_cellbgimage(std::shared_ptr<UIImage> image) { _cellbgimage = std::move(image); }

    // --- As its own table delegate and data source ---------------------------------------------
    // The table's own questions stay reachable beside the data source's answers.
    using UITableView::cellForRowAtIndexPath;
    using UITableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(UITableView& table) override;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style,
                            const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    double heightForHeaderInSection(UITableView& table, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) override;
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView& table,
                                                        const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& table,
                                                              const NSIndexPath& path) override;
    // The refresh header was released.
    void refreshTableContent(CCustomBaseTableView& table) override;

private:
    std::shared_ptr<CItemData> itemAt(const NSIndexPath& path) const;
    bool validHead(int section) const;
    // The stored head view of the section, if the table has asked for it.
    std::shared_ptr<UIView> storedHeadView(int section);
    std::shared_ptr<UIView> makeHeadView(int section);
    std::shared_ptr<UIButton> makeHeadButton(CGRect frame, int section);
    void configureDefaultCell(UITableViewCell& cell, const NSIndexPath& path,
                              const CItemData& item);
    std::string checkMarkKey() const;
    // A tap or a delayed expansion: the one-section rule, then the toggle.
    void foldOrUnfold(int section);
    // Flips the head's "folded" and inserts or deletes its rows, turning its arrow.
    void toggle(int section, UIView* headView);
    // The table's rows of the section are what the model had before a toggle.
    bool tableMatchesModel(int section, int expectedRows);
    std::weak_ptr<CFoldList> weakSelf();

    std::vector<std::shared_ptr<CItemData>> _arHead;
    std::weak_ptr<CFoldListDelegate> _foldlistdelegate;
    int _tableViewCellaccessoryType = 0;
    std::optional<NSIndexPath> _lastIndexPath;
    bool _bCanEdit = false;
    bool _bShowheadsection = true;
    bool _bOnesectionunfold = false;
    std::shared_ptr<UIImage> _headbgimage;
    std::shared_ptr<UIImage> _headcellarrow;
    std::shared_ptr<UIImage> _cellselectedimage;
    std::shared_ptr<UIImage> _cellbgimage;
};
