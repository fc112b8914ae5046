#pragma once
// The list control: the runtime view of an "ls" element. It shows its attribute's row
// dictionaries as a table of list cells, as template cells (store cards with their distance
// from the user) or as a wall of tiles; offers a search bar with a text field, a filter
// drop-down and a scan button; downloads row images once; and turns taps into ticks, entries,
// the embedded editing panel or a click that the form screen follows as the list's link.
// Everything it changes goes straight into the row dictionaries of the attribute; it keeps no
// data of its own.
//
// Threads: main thread only. Download answers come from the downloader's threads and are
// moved to the main thread; the form screen sets a new result off the main thread only while
// the control takes no touches, and reloads it on the main thread afterwards.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCustomBaseTableView.h"
#include "CCustomSearchBar.h"
#include "CDropDownButton.h"
#include "CListRTAtt.h"
#include "CListRTCell.h"
#include "CListRTDelegate.h"
#include "CListRTEmbeddedView.h"
#include "CListRTTileView.h"
#include "CListRTTmpDataOperation.h"
#include "CPickerPanelViewController.h"
#include "CRichTextFullScreenCtrl.h"
#include "CRichTextReloadableCtrl.h"
#include "CSimpleDownloadManager.h"
#include "NSIndexPath.h"
#include "ZBarReaderViewController.h"

class CListRT : public CRichTextFullScreenCtrl,
                public CRichTextReloadableCtrl,
                public CPickerPanelViewDataSource,
                public ZBarReaderDelegate,
                public CListRTCellDelegate,
                public CCustomBaseTableViewDelegate,
                public UITableViewDataSource,
                public UICollectionViewDataSource,
                public UICollectionViewDelegate,
                public CSimpleDownloadManagerDelegate,
                public CDropDownButtonDelegate,
                public CCustomSearchBarDelegate,
                public CListRTTmpDataOperationDelegate {
public:
    static constexpr CGFloat kSearchBarHeight = 38;
    static constexpr CGFloat kSectionHeaderHeight = 24;
    static constexpr uint32_t kSeparatorColor = 0xD2D8DF;
    static constexpr const char* kAllChoice = "全部";
    static constexpr const char* kUploaded = "已上传";
    static constexpr const char* kTemplateCellId = "cell";
    static constexpr const char* kStatisticCellId = "reuseIdentifierStatistic";
    static constexpr const char* kImageCellId = "reuseIdentifierhasimage";
    static constexpr const char* kNormalCellId = "reuseIdentifierNormal";
    static constexpr CGFloat kHeadImageSide = 36;
    static constexpr int kTileMode = 2;

    CListRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
            std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CListRT() override;
    std::string className() const override { return "CListRT"; }
    void didCreate() override;

    std::shared_ptr<CListRTAtt> listAtt() const;

    // ---- What the page and the form screen call ------------------------------------------
    // Keeps the table's and the tiles' top, left and width; both end at the control's bottom.
    void setFrame(CGRect frame) override;
    void reSetFullScreenRichTextCtrl(CGRect rect);
    // Also makes the embedded view once, with the first child (the "div" view) as content.
    void setArChildRTCtrls(CtrlList children) override;
    // Shows the attribute's rows again (also when a save marked rows as uploaded).
    void Reload() override;
    void ReloadStaticData() override;
    // A template table starts (or restarts) its distance operation, then reloads.
    void ReloadDynamicData() override;
    void CancelLoadDynamicData() override;
    // Cancels every row image download.
    void CancelRequest() override;
    void ResignFirstResponder() override;
    void KeyBoardWillShow(CGFloat height, const Notification& noti) override;
    void KeyBoardWillHide(CGFloat height, const Notification& noti) override;

    // The groups shown: the filtered ones while filtering, else all.
    std::shared_ptr<const CListRTGroups> CurrentListDataSource() const;
    // The row of the shown groups at the index path; none outside them.
    CRTRowDictionaryPtr rowAtIndexPath(const NSIndexPath& indexPath) const;
    void SimClickRow(int row);
    // The last clicked row's values once (then cleared), else the key column's value of the
    // last tapped (or the first) row.
    Dictionary m_dicSelrowdata();

    // ---- Parts ----------------------------------------------------------------------------
    const std::shared_ptr<CCustomBaseTableView>& m_tableView() const { return m_table; }
    const std::shared_ptr<CListRTTileView>& tileWallView() const { return m_tiles; }
    const std::shared_ptr<CCustomSearchBar>& m_searchBar() const { return m_bar; }
    const std::shared_ptr<CListRTEmbeddedView>& embeddedView() const { return m_embedded; }
    const std::shared_ptr<CListRTTmpDataOperation>& m_dataoperation() const { return m_operation; }
    const std::shared_ptr<CSimpleDownloadManager>& m_imageDownloadManager() const {
        return m_downloads;
    }
    bool m_bIsFiltering() const { return m_filtering; }
    const std::optional<NSIndexPath>& m_selectedIndexPath() const { return m_selected; }
    const std::optional<NSIndexPath>& curSelectedIndexPath() const { return m_editedRow; }
    std::shared_ptr<UITextField> m_currentEditTextField() const { return m_editField.lock(); }

    // ---- Row actions ---------------------------------------------------------------------
    // A click row's link: stores the row's source values, then tells the form screen.
    void listLinkToIndexPath(const NSIndexPath& indexPath);
    void showEmbeddedViewForIndexPath(const NSIndexPath& indexPath);
    void embeddedViewConfirmBtnClicked();
    void selectStateChange(bool selected, const NSIndexPath& indexPath);

    // ---- Table -----------------------------------------------------------------------------
    int numberOfSectionsInTableView(UITableView& table) override;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView& table, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;

    // ---- Tiles -----------------------------------------------------------------------------
    int numberOfSectionsInCollectionView(UICollectionView& view) override;
    int numberOfItemsInSection(UICollectionView& view, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(
        UICollectionView& view, const NSIndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView& view, const NSIndexPath& indexPath) override;

    // ---- Cells -----------------------------------------------------------------------------
    void listRTCellTextFieldDidBeginEditing(CListRTCell& cell) override;
    void listRTCellTextFieldDidEndEditing(CListRTCell& cell) override;
    void listRTCellTextFieldValueDidChange(CListRTCell& cell) override;

    // ---- Search bar, drop-down and picker --------------------------------------------------
    bool searchBarShouldBeginEditing(CCustomSearchBar& bar) override;
    void searchBarTextDidChange(CCustomSearchBar& bar, const std::string& text) override;
    bool searchBarSearchButtonClicked(CCustomSearchBar& bar) override;
    void searchBarTextDidEndEditing(CCustomSearchBar& bar) override;
    void barCodeClicked(CCustomSearchBar& bar) override;
    void dropDownButtonClick(CCustomSearchBar& bar, CDropDownButton& button) override;
    void dropDownButtonClick(CDropDownButton& button) override;
    int numberOfRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController& panel, int row,
                                                     int component) override;
    int defaultRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                     int row) override;
    // The reader's result: the first symbol becomes the search text of a scan.
    void imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& reader,
                                                    const std::vector<ZBarSymbol>& symbols,
                                                    CGImageRef image) override;

    // ---- Row images --------------------------------------------------------------------------
    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& manager,
                                               const CSimpleDownloadTaskTagPtr& tag) override;
    void simpleDownloadManagerTagError(CSimpleDownloadManager& manager,
                                       const CSimpleDownloadTaskTagPtr& tag,
                                       const std::shared_ptr<NSError>& error) override;
    void simpleDownloadManagerCancelRequest(CSimpleDownloadManager& manager,
                                            const CSimpleDownloadTaskTagPtr& tag) override;

    // ---- Distances ---------------------------------------------------------------------------
    std::shared_ptr<const CListRTGroups> GetListRTAttData(CListRTTmpDataOperation& op) override;
    void DataOperationFinish(CListRTTmpDataOperation& op) override;

private:
    std::shared_ptr<CListRT> self();
    CListRTDelegate* screen(CListRTDelegateOp op) const;
    bool isTemplateList() const;
    // The search runs with the text and the scan flag; filtering is on afterwards.
    void runSearch(const std::string& text, bool isScan);
    void stopFiltering();
    // Finds the local path of a row image and starts its download when needed.
    void loadRowImage(CListRTCell& cell, const CRTRowDictionary& row, const NSIndexPath& path);
    // The row image's local file: the screen's store path of the URL's last path component.
    std::optional<std::string> imageStorePathForURL(const std::string& url) const;
    void imageFinished(const std::string& path, bool success);
    void resizeListArea(CGFloat height);
    UIView* listView() const;

    std::shared_ptr<CCustomBaseTableView> m_table;
    bool m_filtering = false;
    std::shared_ptr<CCustomSearchBar> m_bar;
    std::weak_ptr<UITextField> m_editField;
    std::optional<NSIndexPath> m_selected;
    std::shared_ptr<CSimpleDownloadManager> m_downloads;
    std::shared_ptr<CListRTTmpDataOperation> m_operation;
    std::shared_ptr<CListRTTileView> m_tiles;
    std::shared_ptr<CListRTEmbeddedView> m_embedded;
    std::optional<NSIndexPath> m_editedRow;
};
