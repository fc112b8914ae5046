#pragma once
// The fold list control: one header per section of its attribute's current list and, for the
// one section that is unfolded, a nested page of the attribute's template controls loaded
// with that section's values. The inner controls of that page tell this control of every
// change, which is written into the section's content. An optional search bar above the list
// searches, filters and scans. Headers show the title, the first statistic, an optional
// image downloaded from the section's image URL, a highlight and a red title while the
// section has an empty required field.
//
// Edits are written into the content of the section that was unfolded, held by reference, so
// that a search or a rebuild of the list in between cannot send them to another section; with
// no section unfolded they are dropped.
//
// Main thread only, except FoldListWarningListUpdate and the download manager's notices,
// which move their work to the main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CCascadeSelectorRTDelegate.h"
#include "CComboBoxRTDelegate.h"
#include "CCustomSearchBar.h"
#include "CDateTimerRTDelegate.h"
#include "CEditAreaRTDelegate.h"
#include "CEditRTDelegate.h"
#include "CFoldList.h"
#include "CFoldListRTAtt.h"
#include "CPickerPanelViewController.h"
#include "CRichTextDelegate.h"
#include "CRichTextFullScreenCtrl.h"
#include "CSelectGroupRTDelegate.h"
#include "CSimpleDownloadManager.h"
#include "CTakePhotoRTDelegate.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "ZBarReaderViewController.h"

class CRichText;

// The header of one section: background picture, arrow, title, statistic and image.
class CFoldListRTHeaderView : public UIButton {
public:
    static constexpr CGFloat kHeight = 50;
    static constexpr CGFloat kArrowSide = 20;
    static constexpr CGFloat kDetailWidth = 60;
    static constexpr uint32_t kDetailColor = 0x4A99D3;
    static constexpr double kTurnDuration = 0.25;

    explicit CFoldListRTHeaderView(CGRect frame);
    std::string className() const override { return "CFoldListRTHeaderView"; }

    std::string detailText() const { return _detailLabel->text(); }
    void setDetailText(const std::string& text);
    std::shared_ptr<UIImage> detailImage() const { return _detailImageView->image(); }
    void setDetailImage(std::shared_ptr<UIImage> image);
    bool focused() const { return _focused; }
    void setFocused(bool focused);
    bool folded() const { return _folded; }
    void setFolded(bool folded) { setFolded(folded, false); }
    void setFolded(bool folded, bool animated);

    const std::shared_ptr<UILabel>& textLabel() const { return _textLabel; }
    const std::shared_ptr<UILabel>& detailLabel() const { return _detailLabel; }
    const std::shared_ptr<UIImageView>& arrowImageView() const { return _arrowImageView; }
    const std::shared_ptr<UIImageView>& detailImageView() const { return _detailImageView; }
    const std::shared_ptr<UIImageView>& bgImageView() const { return _bgImageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> _detailLabel;
    std::shared_ptr<UIImageView> _arrowImageView;
    std::shared_ptr<UIImageView> _detailImageView;
    bool _focused = false;
    bool _folded = true;
    std::shared_ptr<UIImageView> _bgImageView;
    std::shared_ptr<UILabel> _textLabel;
};

class CFoldListRT : public CRichTextFullScreenCtrl,
                    public CFoldListDelegate,
                    public CCustomSearchBarDelegate,
                    public CRichTextDelegate,
                    public CEditRTDelegate,
                    public CEditAreaRTDelegate,
                    public CComboBoxRTDelegate,
                    public CDateTimerRTDelegate,
                    public CSelectGroupRTDelegate,
                    public CCascadeSelectorRTDelegate,
                    public CTakePhotoRTDelegate,
                    public CSimpleDownloadManagerDelegate,
                    public CPickerPanelViewDataSource,
                    public CFoldListRTAttDelegate,
                    public ZBarReaderDelegate {
public:
    static constexpr CGFloat kSearchBarHeight = 38;
    static constexpr uint32_t kListColor = 0xE6E6E6;
    // The part of the current control kept in view when a page grows or the keyboard shows.
    static constexpr CGFloat kVisibleBottom = 90;

    CFoldListRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CFoldListRT() override;
    std::string className() const override { return "CFoldListRT"; }

    std::shared_ptr<CFoldListRTAtt> att() const;
    const std::shared_ptr<CFoldList>& m_foldlist() const { return _foldlist; }
    const std::shared_ptr<CCustomSearchBar>& m_searchbar() const { return _searchbar; }
    int m_curSection() const { return _curSection; }
    void setM_curSection(int section) { _curSection = section; }
    // The built section pages, by section.
    const std::map<int, std::shared_ptr<CRichText>>& m_dicContent() const { return _content; }
    // The header made for a section of the current list, when it is alive.
    std::shared_ptr<CFoldListRTHeaderView> headerForSection(int section) const;
    std::shared_ptr<CSimpleDownloadManager> m_sdlm() const { return _sdlm; }

    void setFrame(CGRect frame) override;
    void Reload() override;
    void reloadCurrectUnfoldContent();
    std::shared_ptr<CRichText> contentForSection(int section);
    void destroyAllFoldContent();
    void ResignFirstResponder() override;
    void CancelRequest() override;
    void RefreshCellHead();
    void KeyBoardWillShow(CGFloat height, const Notification& noti) override;
    void KeyBoardWillHide(CGFloat height, const Notification& noti) override;

    // ---- Attribute ----
    void FoldListWarningListUpdate(const std::shared_ptr<CFoldListRTAtt>& attribute) override;

    // ---- Fold list ----
    double FoldListHeightForRowAtIndexPath(CFoldList& list, const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> FoldListTextCellForRowAtIndexPath(
        CFoldList& list, const std::string& text, const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> FoldListTitleViewForHeaderInSection(CFoldList& list,
                                                                const std::string& title,
                                                                int section) override;
    void HeadClick(CFoldList& list, int section) override;
    void OneSectionWillFold(CFoldList& list, int section) override;

    // ---- Section pages ----
    void RichTextWillCreateRTCtrl(CRichText& richtext,
                                  const std::shared_ptr<CRichTextCtrlAtt>& att) override;
    void RichTextDidCreateRTCtrl(CRichText& richtext,
                                 const std::shared_ptr<CRichTextCtrl>& ctrl) override;
    void richTextCtrlSizeChange(CRichTextCtrl& ctrl, CGFloat offset) override;

    // ---- Relays from the inner controls ----
    void EditRTTextChange(CRichTextCtrl& ctrl, const std::string& text) override;
    void EditAreaRTTextChange(CRichTextCtrl& ctrl, const std::string& text) override;
    void ComboBoxRTSelectChange(CRichTextCtrl& ctrl, const std::string& text) override;
    void ComboBoxRTSelectNoChange(CRichTextCtrl& ctrl, const std::string& text) override;
    void DateTimerRTSelectChange(CRichTextCtrl& ctrl, const std::string& text) override;
    void DateTimerRTSelectNoChange(CRichTextCtrl& ctrl, const std::string& text) override;
    void SelectGroupRTSelectChange(CRichTextCtrl& ctrl, const std::string& text) override;
    void cascadeSelectorRTValueChanged(CRichTextCtrl& ctrl) override;
    void takePhotoRT(CTakePhotoRT& ctrl, const std::string& text) override;
    void ComboBoxRTClick(CRichTextCtrl& ctrl, UIView* button) override;
    void DateTimerRTClick(CRichTextCtrl& ctrl, UIView* button) override;
    void ResolutionDropdownBtnClick(CRichTextCtrl& ctrl, UIView* button) override;
    void TextViewDidBeginEditing(CRichTextCtrl& ctrl, UITextView* view) override;
    void TextViewDidEndEditing(CRichTextCtrl& ctrl, UITextView* view) override;
    void TextFieldDidBeginEditing(CRichTextCtrl& ctrl, UITextField* field) override;
    void TextFieldDidEndEditing(CRichTextCtrl& ctrl, UITextField* field) override;
    bool TextNeedHeightLightByLE(const std::string& expressionId) override;
    void BarCodeRTBarCodeClick(CRichTextCtrl& ctrl) override;
    int ParseLinkString(const std::optional<std::string>& link,
                        const CRichTextFrameAtt::LinkComplete& complete) override;

    // ---- Search bar ----
    bool searchBarShouldBeginEditing(CCustomSearchBar& bar) override;
    void searchBarTextDidChange(CCustomSearchBar& bar, const std::string& text) override;
    bool searchBarSearchButtonClicked(CCustomSearchBar& bar) override;
    bool clearSearchField(CCustomSearchBar& bar) override;
    void searchBarResetFilter(CCustomSearchBar& bar, CDropDownButton& button) override;
    void dropDownButtonClick(CCustomSearchBar& bar, CDropDownButton& button) override;
    void barCodeClicked(CCustomSearchBar& bar) override;
    void imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& reader,
                                                    const std::vector<ZBarSymbol>& symbols,
                                                    CGImageRef image) override;

    // ---- Filter picker ----
    int numberOfRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController& panel, int row,
                                                     int component) override;
    int defaultRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                     int row) override;

    // ---- Downloads ----
    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& manager,
                                               const CSimpleDownloadTaskTagPtr& tag) override;

    void didCreate() override;

private:
    std::shared_ptr<CFoldListRT> self();
    std::shared_ptr<CRichTextCtrlDelegate> page() const { return m_ctrldelegate().lock(); }
    // Writes a value of an inner control into the unfolded section's content.
    void storeValue(CRichTextCtrl& ctrl, const std::string& text);
    void showStatistic();
    // Loads the section's values into the template controls (dates and select groups as the
    // unfolding does when `unfolding`).
    void loadTemplateValues(size_t section, bool unfolding);
    // The first statistic of a section, formatted for its header.
    static std::string statisticText(const Value& value);
    std::string searchText() const;
    void applySearch(bool scan);
    void startImageDownloads();
    void refreshHeaderImages();
    // Image file of a URL in the attribute's image folder, when it exists.
    std::optional<std::string> imagePath(const std::string& url) const;
    void moveListForSearchBar(bool hide);

    std::weak_ptr<UITextField> _currentEditTextField;
    std::shared_ptr<CSimpleDownloadManager> _sdlm;
    std::shared_ptr<CFoldList> _foldlist;
    std::shared_ptr<CCustomSearchBar> _searchbar;
    std::map<int, std::shared_ptr<CRichText>> _content;
    std::map<int, std::weak_ptr<CFoldListRTHeaderView>> _headers;
    int _curSection = 0;
    // The unfolded section's information and content, held by reference.
    CRTRowDictionaryPtr _openInfo;
    CRTRowDictionaryPtr _openContent;
};
