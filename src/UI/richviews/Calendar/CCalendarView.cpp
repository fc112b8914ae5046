/*
 * Shows the calendar view model through a collection view that uses the month layout, with this
 * view as the collection view's data source and delegate. The constructor builds and updates a
 * default model, hands it to the layout and creates the collection view. The data source and
 * delegate links can only be made once a shared pointer owns this view, so they are made when it
 * joins a superview at the latest. Styles 0 and 1 give one section per month, and style 2 gives
 * one section of all weeks.
 */
#include "CCalendarView.h"

#include "CCalendarWeekViewCell.h"
#include "CalendarMonthSupplementaryView.h"
#include "NSDateCalendarLogic.h"

CCalendarView::CCalendarView(CGRect frame) : CCalendarBaseView(frame) {
    UICollectionViewDataSource::setResponds(
        {UICollectionViewDataSourceOp::NumberOfSections,
         UICollectionViewDataSourceOp::ViewForSupplementaryElement});
    UICollectionViewDelegate::setResponds({UICollectionViewDelegateOp::DidSelectItem});
    // The layout holds the model only weakly, so this member keeps it alive. update() fills the
    // weeks and months before the first layout pass.
    m_viewModel = std::make_shared<CCalendarViewModel>();
    m_viewModel->update();
    m_layout = std::make_shared<CCalendarViewLayoutMonth>();
    m_layout->setViewModel(m_viewModel);
    // weak_from_this() locks to nothing while the constructor runs, so this connect() attempt
    // returns with m_connected still false and didMoveToSuperview() retries it.
    calendarView();
}

CCalendarView::~CCalendarView() = default;

const std::shared_ptr<UICollectionView>& CCalendarView::calendarView() {
    if (!m_calendarView) {
        m_calendarView = std::make_shared<UICollectionView>(bounds(), m_layout);
        m_calendarView->setBackgroundColor(UIColor::whiteColor());
        m_calendarView->registerClass<CCalendarWeekViewCell>(kWeekCellIdentifier);
        m_calendarView->registerSupplementaryClass<CalendarMonthSupplementaryView>(
            UICollectionElementKindSectionHeader, kMonthTitleIdentifier);
        addSubview(m_calendarView);
    }
    // connect() returns at once after its first success.
    connect();
    return m_calendarView;
}

void CCalendarView::connect() {
    if (m_connected || !m_calendarView) return;
    // weak_from_this() yields the base type, so the cast recovers the calendar view; the result is
    // empty while no shared pointer owns this view.
    auto self = std::dynamic_pointer_cast<CCalendarView>(weak_from_this().lock());
    if (!self) return;
    m_connected = true;
    // The links are weak because this view owns the collection view, and strong links back would
    // form an ownership cycle.
    m_calendarView->setDataSource(std::weak_ptr<UICollectionViewDataSource>(self));
    m_calendarView->setDelegate(std::weak_ptr<UICollectionViewDelegate>(self));
}

void CCalendarView::didMoveToSuperview() {
    CCalendarBaseView::didMoveToSuperview();
    connect();
}

void CCalendarView::resizeSubviewsWithOldSize(CGSize oldSize) {
    CCalendarBaseView::resizeSubviewsWithOldSize(oldSize);
    if (m_calendarView) m_calendarView->setFrame(bounds());
}

void CCalendarView::setViewModel(std::shared_ptr<CCalendarViewModel> model) {
    m_viewModel = std::move(model);
    m_layout->setViewModel(m_viewModel);
}

std::string CCalendarView::titleOfMonthAtIndex(int index) const {
    if (!m_viewModel || !m_viewModel->startDate() || !m_viewModel->monthModelAtIndex(index))
        return "";
    // Months count from the first day of the start date's month. A start of 2005-1-15 with index
    // 14 gives "2006年3月".
    const auto first = NSDateCalendarLogic::firstDayOfCurrentMonth(*m_viewModel->startDate());
    if (!first) return "";
    const Date month = NSDateCalendarLogic::dayInTheFollowingMonth(*first, index);
    return std::to_string(NSDateCalendarLogic::year(month)) + "年" +
           std::to_string(NSDateCalendarLogic::month(month)) + "月";
}

int CCalendarView::numberOfSectionsInCollectionView(UICollectionView&) {
    if (!showsMonths()) return 1;
    return m_viewModel ? m_viewModel->numberOfMonth() : 0;
}

int CCalendarView::numberOfItemsInSection(UICollectionView&, int section) {
    if (!m_viewModel) return 0;
    if (showsMonths()) {
        const auto month = m_viewModel->monthModelAtIndex(section);
        return month ? static_cast<int>(month->weekModels().size()) : 0;
    }
    return static_cast<int>(m_viewModel->weekModels().size());
}

std::shared_ptr<UICollectionViewCell> CCalendarView::cellForItemAtIndexPath(
    UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kWeekCellIdentifier, indexPath);
    auto weekCell = std::dynamic_pointer_cast<CCalendarWeekViewCell>(cell);
    if (!weekCell || !m_viewModel) return cell;
    const auto& weekView = weekCell->weekView();
    const auto item = static_cast<size_t>(indexPath.item());
    // The row hides the neighbouring months' days only when shown in style 0.
    weekView->setLayoutStyle(layoutStyle());
    std::shared_ptr<CCalendarWeekModel> week;
    if (showsMonths()) {
        const auto month = m_viewModel->monthModelAtIndex(indexPath.section());
        if (month && item < month->weekModels().size()) week = month->weekModels()[item];
    } else if (layoutStyle() == 2) {
        const auto& weeks = m_viewModel->weekModels();
        if (item < weeks.size()) week = weeks[item];
    }
    // A row of no week stays empty, also when the cell showed a week before.
    weekView->setHidden(!week);
    if (!week) return cell;
    weekView->setWeekModel(week);
    // The row's place in its month decides which neighbouring days it hides in style 0: row 0
    // hides the previous month's days, and rows from 2 on hide the next month's.
    if (showsMonths()) weekView->setIndexInMonth(indexPath.item());
    return cell;
}

std::shared_ptr<UICollectionReusableView> CCalendarView::viewForSupplementaryElementOfKind(
    UICollectionView& view, const std::string& kind, const NSIndexPath& indexPath) {
    // Only section headers are supplied; any other kind gets no view.
    if (kind != UICollectionElementKindSectionHeader) return nullptr;
    auto header =
        view.dequeueReusableSupplementaryViewOfKind(kind, kMonthTitleIdentifier, indexPath);
    if (auto title = std::dynamic_pointer_cast<CalendarMonthSupplementaryView>(header)) {
        title->setStyle(layoutStyle());
        // In style 2 the single section still gets a header, with an empty title.
        title->setTitle(showsMonths() ? titleOfMonthAtIndex(indexPath.section()) : std::string());
    }
    return header;
}

void CCalendarView::didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
