#pragma once
// The calendar: a collection view of week rows over a calendar view model, shown month by
// month (a title and the month's rows per section, layout styles 0 and 1) or as one plain
// list of all weeks (style 2). Rows are 80 points high under 60-point month titles. A tap on
// a row or a day does nothing; pressing a day lights its circle while the finger is down.
// Setting the style or the model only stores it: the caller reloads the collection view.

#include <memory>
#include <string>

#include "CCalendarBaseView.h"
#include "CCalendarViewLayoutMonth.h"
#include "CCalendarViewModel.h"
#include "UICollectionView.h"

class CCalendarView : public CCalendarBaseView,
                      public UICollectionViewDataSource,
                      public UICollectionViewDelegate {
public:
    static constexpr const char* kWeekCellIdentifier = "reuseIdentifierOfWeekCell";
    static constexpr const char* kMonthTitleIdentifier = "reuseIdentifierOfMonthTitle";

    // Builds the default model (2005 to 2014) and a white collection view over the bounds.
    explicit CCalendarView(CGRect frame = CGRect{});
    ~CCalendarView() override;

    std::string className() const override { return "CCalendarView"; }

    const std::shared_ptr<CCalendarViewModel>& viewModel() const { return m_viewModel; }
    // Stores another model (built already) and hands it to the layout, which holds it weakly
    // and would otherwise measure a model that is gone. The caller reloads calendarView().
    void setViewModel(std::shared_ptr<CCalendarViewModel> model);
    // Declared only; none is made.
    const std::shared_ptr<UIView>& bgView() const { return m_bgView; }
    void setBgView(std::shared_ptr<UIView> view) { m_bgView = std::move(view); }
    const std::shared_ptr<UICollectionView>& calendarView();
    const std::shared_ptr<UIView>& fgView() const { return m_fgView; }
    void setFgView(std::shared_ptr<UIView> view) { m_fgView = std::move(view); }

    // The title of a month section: "2014年3月".
    std::string titleOfMonthAtIndex(int index) const;

    // --- Collection view data source and delegate ---
    int numberOfSectionsInCollectionView(UICollectionView& view) override;
    int numberOfItemsInSection(UICollectionView& view, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(
        UICollectionView& view, const NSIndexPath& indexPath) override;
    std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(
        UICollectionView& view, const std::string& kind, const NSIndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView& view, const NSIndexPath& indexPath) override;

protected:
    void didMoveToSuperview() override;
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    bool showsMonths() const { return layoutStyle() == 0 || layoutStyle() == 1; }
    void connect();

    std::shared_ptr<CCalendarViewModel> m_viewModel;
    std::shared_ptr<UIView> m_bgView;
    std::shared_ptr<UICollectionView> m_calendarView;
    std::shared_ptr<UIView> m_fgView;
    std::shared_ptr<CCalendarViewLayoutMonth> m_layout;
    bool m_connected = false;
};
