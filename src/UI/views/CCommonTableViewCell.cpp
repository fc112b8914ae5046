/*
 * Builds the settings-style row. setUp gives every cell a clear background, a white line-drawing
 * background view and a light grey highlight view. Each part accessor creates its part on the
 * first call, adds it to the content view and asks for layout. layoutSubviews then fits both
 * backgrounds inside their insets, moves the content view to start at x 0, and places whichever
 * parts exist by the layout number. The table calls updateBackgroundViewInTableView so both
 * backgrounds know the row's position, while setRetract passes the line indent on to the normal
 * background.
 */
#include "CCommonTableViewCell.h"

#include <cmath>

#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"

namespace {

constexpr uint32_t kCommonCellTitleHex = 0x494E56;
constexpr CGFloat kCommonCellMargin = 15;

// Gives 0 when the label or its font is missing, so a frame built from it is zero-high instead of
// reading through a null pointer.
CGFloat commonCellLineHeight(UILabel* label) {
    return label && label->font() ? label->font()->lineHeight() : 0;
}

}  // namespace

CCommonTableViewCell::CCommonTableViewCell(int style, std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)), m_style(style) {
    setUp();
}

// m_style keeps its initializer of 0, and both constructors end in setUp, so every cell gets the
// same two backgrounds.
CCommonTableViewCell::CCommonTableViewCell(UITableViewCellStyle /*style*/,
                                           std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setUp();
}

// The clear colours let the white background view show through. Both backgrounds start at the
// current bounds, but layoutSubviews resets their frames on every pass.
void CCommonTableViewCell::setUp() {
    setBackgroundColor(UIColor::clearColor());
    textLabel()->setBackgroundColor(UIColor::clearColor());
    setBackgroundView(std::make_shared<CCommonTableViewCellBackgroundView>(bounds()));
    auto selected = std::make_shared<CCommonTableViewCellBackgroundView>(bounds());
    // The highlight has border size 0, so its lines are stroked at zero width.
    selected->setBackgroundColor(UIColor::colorWithWhite(0.92, 1));
    selected->setBorderSize(0);
    setSelectedBackgroundView(selected);
}

// On later calls this returns the same object. The returned pointer belongs to the cell's shared
// member and stays valid while the cell lives. The has* members test for a part without creating
// it.
UIImageView* CCommonTableViewCell::headImageView() {
    if (!m_headImageView) {
        m_headImageView = std::make_shared<UIImageView>(CGRect{});
        contentView()->addSubview(m_headImageView);
        setNeedsLayout();
    }
    return m_headImageView.get();
}

UILabel* CCommonTableViewCell::titleLable() {
    if (!m_titleLable) {
        m_titleLable = std::make_shared<UILabel>(CGRect{});
        // Titles use kFontSize and a fixed hex colour, while the info label uses black.
        m_titleLable->setFont(UIFont::systemFontOfSize(kFontSize));
        m_titleLable->setTextColor(UIColorExtend::colorWithHex(kCommonCellTitleHex));
        m_titleLable->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(m_titleLable);
        setNeedsLayout();
    }
    return m_titleLable.get();
}

UILabel* CCommonTableViewCell::infoLable() {
    if (!m_infoLable) {
        m_infoLable = std::make_shared<UILabel>(CGRect{});
        m_infoLable->setFont(UIFont::systemFontOfSize(kFontSize));
        m_infoLable->setTextColor(UIColor::blackColor());
        m_infoLable->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(m_infoLable);
        setNeedsLayout();
    }
    return m_infoLable.get();
}

UITextField* CCommonTableViewCell::infoTextField() {
    if (!m_infoTextField) {
        m_infoTextField = std::make_shared<UITextField>(CGRect{});
        // Vertical centring matters because the field gets the full content height in layouts 2,
        // 3, 1 and 4.
        m_infoTextField->setPlaceholder("请输入");
        m_infoTextField->setFont(UIFont::systemFontOfSize(kFontSize));
        m_infoTextField->setTextColor(UIColor::blackColor());
        m_infoTextField->setBackgroundColor(UIColor::clearColor());
        m_infoTextField->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
        contentView()->addSubview(m_infoTextField);
        setNeedsLayout();
    }
    return m_infoTextField.get();
}

// The value is kept even when the background is not position-aware, so retract() still reports it.
// dynamic_cast yields null for a replaced background, and then nothing is forwarded.
void CCommonTableViewCell::setRetract(CGFloat retract) {
    m_retract = retract;
    // The row lines are the background view's; the highlight draws none.
    if (auto* lines = dynamic_cast<CCommonTableViewCellBackgroundView*>(backgroundView().get())) {
        lines->setRetract(retract);
    }
}

void CCommonTableViewCell::updateBackgroundViewInTableView(UITableView& table,
                                                           const NSIndexPath& indexPath) {
    // Example: in a section of 3 rows, row 2 gives kLocationLast (2); in a one-row section, row 0
    // gives kLocationSingle (3).
    const int location =
        CCommonTableViewCellBackgroundView::locationForCellInTableView(table, indexPath);
    // setLocation redraws only when the value changes, so calling this again for the same position
    // costs nothing.
    for (const auto& view : {backgroundView(), selectedBackgroundView()}) {
        if (auto* lines = dynamic_cast<CCommonTableViewCellBackgroundView*>(view.get())) {
            lines->setLocation(location);
        }
    }
}

void CCommonTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGSize size = bounds().size;
    // Example: insets {5, 10, 5, 10} on a 320×44 cell give a background frame of (10, 5, 300, 34).
    const UIEdgeInsets insets = m_backgroundViewEdgeInsets;
    const CGRect backgroundFrame =
        CGRectMake(insets.left, insets.top, size.width - insets.left - insets.right,
                   size.height - insets.top - insets.bottom);
    if (backgroundView()) backgroundView()->setFrame(backgroundFrame);
    if (selectedBackgroundView()) selectedBackgroundView()->setFrame(backgroundFrame);

    // The content starts at the cell's left edge: the whole width when the platform
    // centred it, else up to where it ended (room left for an accessory).
    CGRect content = contentView()->frame();
    const CGFloat leftMargin = content.origin.x;
    const CGFloat rightMargin = size.width - content.origin.x - content.size.width;
    // Example: width 320 with content at x 0, width 320 has equal margins and keeps 320. With an
    // accessory, content at x 0, width 287 leaves margins 0 and 33, so the width stays 287. The
    // 0.001 tolerance absorbs float error.
    content.size.width = std::fabs(leftMargin - rightMargin) < 0.001
                             ? size.width
                             : content.origin.x + content.size.width;
    content.origin.x = 0;
    contentView()->setFrame(content);
    const CGFloat cw = content.size.width;
    const CGFloat ch = content.size.height;
    const CGFloat m = kCommonCellMargin;

    // Any other layout number leaves the parts wherever they already were.
    switch (m_style) {
        case 0:
            if (m_titleLable) {
                // Centres one text line: with ch 44 and a line height of 17, y = 13.5.
                const CGFloat line = commonCellLineHeight(m_titleLable.get());
                m_titleLable->setFrame(CGRectMake(m, (ch - line) * 0.5, cw - 2 * m, line));
            }
            break;
        case 2:
        case 3: {
            // The third comes from the cell's full width, not the content width: 320 gives 106.
            // The separator is made on the first layout that needs it, since no accessor creates
            // it, and is reused after that.
            const CGFloat third = std::floor(size.width / 3);
            if (!m_sepLineView) {
                m_sepLineView = std::make_shared<UIImageView>(
                    UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline")));
                contentView()->addSubview(m_sepLineView);
            }
            // The separator is 0.5 wide at x = third, inset 5 from the top and bottom of the
            // content.
            m_sepLineView->setFrame(CGRectMake(third, 5, 0.5, ch - 10));
            if (m_titleLable) {
                const CGFloat line = commonCellLineHeight(m_titleLable.get());
                m_titleLable->setFrame(CGRectMake(m, (ch - line) * 0.5, third - 2 * m, line));
            }
            if (m_infoLable) {
                const CGFloat line = commonCellLineHeight(m_infoLable.get());
                // Info text runs from third + 15 to 15 short of the content's right edge.
                m_infoLable->setFrame(
                    CGRectMake(third + m, (ch - line) * 0.5, cw - third - 2 * m, line));
            }
            if (m_infoTextField) {
                m_infoTextField->setFrame(CGRectMake(third + m, 0, cw - third - 2 * m, ch));
            }
            // This runs on every layout, so these layouts always draw the between-row lines full
            // width, whatever retract was set before.
            setRetract(0);
            break;
        }
        case 1:
        case 4: {
            CGFloat start = m;
            if (m_headImageView) {
                // With a head image the text starts at a sixth of the width, floored (320 gives
                // 53). The image sits at its natural size, centred in that column; with no image
                // set it gets a zero-size frame at the centre. Without a head image view the text
                // starts at 15.
                start = std::floor(size.width / 6);
                const CGSize image =
                    m_headImageView->image() ? m_headImageView->image()->size() : CGSize{};
                m_headImageView->setFrame(CGRectMake((start - image.width) * 0.5,
                                                     (ch - image.height) * 0.5, image.width,
                                                     image.height));
            }
            if (m_titleLable) {
                const CGFloat line = commonCellLineHeight(m_titleLable.get());
                m_titleLable->setFrame(CGRectMake(start, (ch - line) * 0.5, cw - start - m, line));
            }
            if (m_infoTextField) {
                m_infoTextField->setFrame(CGRectMake(start, 0, cw - start - m, ch));
            }
            // Only layout 1 indents the between-row lines to the text start. Layout 4 keeps the
            // current retract, which is 15 by default.
            if (m_style == 1) setRetract(start);
            break;
        }
        default:
            break;
    }
}
