/*
 * Builds the demo notes page: a group table whose header is a label holding the notes text with
 * one phrase in red, and whose single row is an enabled submit cell. The table is made in
 * viewDidLoad and reloaded at once, so the header and cell callbacks run only after the table
 * exists. Choosing the row reports to the weakly held delegate, which decides what follows. The
 * bar's left button asks the container to go back to view tag 1.
 */
#include "CQuickExperienceIntroductionViewController.h"

#include "AccountFormSupport.h"
#include "CAboutViewController.h"
#include "CGroupTableViewCell.h"
#include "NSAttributedString.h"
#include "NSStringExtend.h"
#include "Text.h"
#include "UIFont.h"
#include "UILabel.h"

const std::string& CQuickExperienceIntroductionViewController::notesText() {
    // A function-local static, so the text is joined with the product name once, on the first
    // call, and every later call returns a reference to that same string.
    static const std::string text =
        std::string("欢迎体验") + CAboutViewController::kProductName +
        "！\n\n\n"
        "1）体验帐号不能添加新用户，仅用于展示基础功能，如需全功能体验请注册并试用正式版，有15天的"
        "免费试用时间。\n\n"
        "2）体验帐号中请勿输入重要内容，系统定期将进行数据更新，并不另行通知。\n\n"
        "3）体验帐号中的数据内容皆为虚构，如有雷同，实属巧合。\n\n\n\n";
    return text;
}

CQuickExperienceIntroductionViewController::CQuickExperienceIntroductionViewController(
    CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Announces the two optional table callbacks this controller answers, row selection and the
    // group header; optional callbacks left out of this list are not announced.
    CGroupTableViewDelegate::setResponds(
        {CGroupTableViewDelegateOp::DidSelectRow, CGroupTableViewDelegateOp::ViewForHeader});
}

void CQuickExperienceIntroductionViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("体验说明"), "返回", "");
    // The table starts below the navigation bar: its top is the content start plus the bar's
    // height.
    m_groupTableView = AccountForm::groupTableBelowBar(view()->bounds(),
                                                       VclContentStartY() + kNavigationBarHeight);
    m_groupTableView->setBackgroundColor(UIColor::whiteColor());
    // The table holds its delegate weakly, so it does not keep this controller alive; the cast
    // relies on self() holding this class.
    m_groupTableView->setDelegate(std::weak_ptr<CGroupTableViewDelegate>(
        std::static_pointer_cast<CQuickExperienceIntroductionViewController>(self())));
    // Index 0 puts the table beneath the navigation bar and every other subview.
    view()->insertSubview(m_groupTableView, 0);
    m_groupTableView->reloadData();
}

std::shared_ptr<UIView>
CQuickExperienceIntroductionViewController::groupTableViewViewForHeaderInGroup(
    CGroupTableView& table, int) {
    const CGFloat width = table.cellContentWidth();
    auto font = UIFont::systemFontOfSize(14);
    const std::string& text = notesText();
    // The height limit of 100000 leaves the wrap effectively unbounded, so the label is made tall
    // enough for all of the notes at the cell's content width.
    const CGSize size = NSStringExtend::wrapStringSizeWithFont(text, font, CGSize{width, 100000});
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, width, size.height));
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setBackgroundColor(UIColor::clearColor());
    auto attributed = NSMutableAttributedString::initWithString(text);
    // When the phrase is not found, no colour is added and the whole text shows in the label's
    // plain colour.
    const NSRange red = text::rangeOfString(text, "不能添加新用户");
    if (red.location != NSNotFound)
        attributed->addAttribute(NSForegroundColorAttributeName, Value(UIColor::redColor()), red);
    label->setAttributedText(attributed);
    return label;
}

std::shared_ptr<UIView>
CQuickExperienceIntroductionViewController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView&, const NSIndexPath&) {
    auto cell = std::make_shared<CGroupTableViewCell>();
    // The true argument styles the row as enabled, since confirming needs no input here.
    AccountForm::styleSubmitCell(*cell, "马上进入体验", true);
    return cell;
}

void CQuickExperienceIntroductionViewController::groupTableViewDidSelectRowAtIndexPath(
    CGroupTableView&, const NSIndexPath&) {
    // With no delegate, or one that has expired, choosing the row does nothing.
    if (auto delegate = m_delegate.lock())
        delegate->quickExperienceIntroductionViewControllerConfirmBtnClicked(*this);
}

void CQuickExperienceIntroductionViewController::barLeftBtnClick(Object*) {
    // Passes view tag 1 up to the container; with no container the button does nothing.
    if (auto container = superViewController()) container->switchViewPrev(1, nullptr);
}
