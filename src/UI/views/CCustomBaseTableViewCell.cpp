#include "CCustomBaseTableViewCell.h"

#include "NSLayoutConstraint.h"

CCustomBaseTableViewCell::CCustomBaseTableViewCell(UITableViewCellStyle style,
                                                   std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<UIActivityIndicatorView> CCustomBaseTableViewCell::createActivityIndicatorView() {
    auto indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    indicator->setTag(kActivityIndicatorTag);
    indicator->setHidesWhenStopped(true);
    return indicator;
}

void CCustomBaseTableViewCell::addActivityIndicatorViewInParentView(UIView& view) {
    auto indicator = createActivityIndicatorView();
    view.addSubview(indicator);
    const CGSize size = view.bounds().size;
    indicator->setCenter(CGPointMake(size.width * 0.5, size.height * 0.5));
    for (auto attribute : {NSLayoutAttribute::CenterX, NSLayoutAttribute::CenterY}) {
        view.addConstraint(NSLayoutConstraint::constraintWithItem(
            indicator.get(), attribute, NSLayoutRelation::Equal, &view, attribute, 1, 0));
    }
}

UIActivityIndicatorView* CCustomBaseTableViewCell::activityIndicator() {
    return dynamic_cast<UIActivityIndicatorView*>(viewWithTag(kActivityIndicatorTag));
}

void CCustomBaseTableViewCell::startActivityIndicator() {
    if (auto* indicator = activityIndicator()) indicator->startAnimating();
}

void CCustomBaseTableViewCell::stopActivityIndicator() {
    if (auto* indicator = activityIndicator()) indicator->stopAnimating();
}
