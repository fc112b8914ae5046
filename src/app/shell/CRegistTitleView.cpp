/*
 * Builds a row title view whose width fits its text exactly, with an optional red star. The view's
 * height comes from the default frame set by the constructor.
 */
#include "CRegistTitleView.h"

#include "NSStringExtend.h"
#include "UIFont.h"

std::shared_ptr<CRegistTitleView> CRegistTitleView::viewWithTitle(const std::string& title,
                                                                  bool isNecessary) {
    auto view = std::make_shared<CRegistTitleView>();
    // The constructor's default frame gives 44, so both labels take the row's height.
    const CGFloat height = view->frame().size.height;
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat titleWidth = NSStringExtend::stringSizeWithFont(title, font).width;
    view->m_titleLabel = std::make_shared<UILabel>(CGRectMake(0, 0, titleWidth, height));
    view->m_titleLabel->setFont(font);
    view->m_titleLabel->setBackgroundColor(UIColor::clearColor());
    view->m_titleLabel->setText(title);
    view->addSubview(view->m_titleLabel);
    CGFloat width = titleWidth;
    if (isNecessary) {
        const CGFloat starWidth = NSStringExtend::stringSizeWithFont("*", font).width;
        view->m_starLabel =
            std::make_shared<UILabel>(CGRectMake(titleWidth + 5, 2, starWidth, height - 2));
        view->m_starLabel->setFont(font);
        view->m_starLabel->setTextColor(UIColor::redColor());
        view->m_starLabel->setBackgroundColor(UIColor::clearColor());
        view->m_starLabel->setText("*");
        view->addSubview(view->m_starLabel);
        width += starWidth + 5;
    }
    // Width is title plus, for a required row, star and gap; a 56-point title with an 8-point star
    // gives 56 + 8 + 5 = 69.
    CGRect f = view->frame();
    f.size.width = width;
    view->setFrame(f);
    return view;
}
