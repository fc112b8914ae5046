#pragma once
// The base of the calendar's own collection view layouts: the model they lay out.

#include <memory>
#include <string>

#include "CCalendarViewModel.h"
#include "UICollectionViewLayout.h"

class CCalendarViewLayout : public UICollectionViewLayout {
public:
    std::string className() const override { return "CCalendarViewLayout"; }

    const std::shared_ptr<CCalendarViewModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<CCalendarViewModel> model) { m_viewModel = std::move(model); }

private:
    std::shared_ptr<CCalendarViewModel> m_viewModel;
};
