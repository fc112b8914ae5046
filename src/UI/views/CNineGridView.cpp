/*
 * Builds a grid of form buttons from an array of dictionaries and lays them out in rows. The
 * constructor counts the columns from the frame width, creates one button per entry in array
 * order, then places them; a resize repeats the count and the placement. Each button keeps its
 * entry's identifiers and sends touch-up-inside to the delegate through a weak reference, so a
 * delegate that is gone is not called. Buttons whose picture loads reserve a title strip under the
 * image, which makes them taller.
 */
#include "CNineGridView.h"

#include <algorithm>

#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"

namespace {

// Layout constants: the inset on the left and at the top, the width one column takes, the title
// strip under a pictured button, and the vertical gap between rows.
constexpr CGFloat kGridMargin = 10;
constexpr CGFloat kColumnPitch = 74;
constexpr CGFloat kTextHeight = 25;
constexpr CGFloat kRowGap = 15;

// An absent key gives an empty string, so an entry with missing fields still yields a button.
std::string stringFor(const Dictionary& d, std::string_view key) {
    const Value* v = d.find(key);
    return v ? v->stringValue() : std::string();
}

}  // namespace

CNineGridView::CNineGridView(CGRect frame, const Array& buttons,
                             std::weak_ptr<CNineGridViewDelegate> delegate)
    : UIView(frame), m_delegate(std::move(delegate)) {
    setBackgroundColor(UIColor::whiteColor());
    // The columns must be counted before the buttons are placed, since placement divides the index
    // by m_col.
    countRowAndCol(frame.size.width, frame.size.height);
    initBTN(buttons);
    reSetBTNPosition();
}

void CNineGridView::countRowAndCol(CGFloat width, CGFloat /*height*/) {
    const CGFloat available = width - 2 * kGridMargin;
    // Narrow grids keep one column rather than dividing by zero columns or gaps.
    m_col = std::max(1, static_cast<int>(available / kColumnPitch));
    // Worked example: width 320 leaves 300 points, which holds four columns (300 / 74 is about
    // 4.05), and the gap is (300 - 4 * 64) / 3, about 14.67 points.
    m_margin_w = m_col > 1 ? (available - m_col * kButtonSide) / (m_col - 1) : 0;
}

void CNineGridView::initBTN(const Array& buttons) {
    // An entry that is not a dictionary still makes a button, read from an empty dictionary, so
    // tags and indices stay in step with the array.
    for (const Value& entry : buttons) {
        static const Dictionary kEmpty;
        const Dictionary& d = entry.dictionary() ? *entry.dictionary() : kEmpty;
        auto button = CCustomButton::customBtnWithType(0);
        button->m_width = kButtonSide;
        button->m_height = kButtonSide;
        const Value* viewID = d.find("viewID");
        // A missing viewID gives 0.
        button->m_viewid = viewID ? viewID->intValue() : 0;
        button->m_xmlString = stringFor(d, "buttonxmlString");
        button->m_currentID = stringFor(d, "currentIDBtns");
        if (const Value* info = d.find("currentIDAllInfo")) button->m_currentInfo = *info;
        // Tags count up from 50 in grid order: the first button is 50 and the fifth is 54.
        button->setTag(50 + static_cast<int>(m_btnArray.size()));
        button->setTitle(stringFor(d, "buttonTitle"), UIControlStateNormal);
        button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        button->setTitleColor(UIColor::blueColor(), UIControlStateSelected);
        auto label = button->titleLabel();
        label->setNumberOfLines(0);
        label->setFont(UIFont::systemFontOfSize(12));
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(8);
        label->setTextAlignment(NSTextAlignment::Center);
        const std::string picture = stringFor(d, "picture");
        // An empty name skips the image lookup altogether.
        auto image = picture.empty() ? nullptr : UIImage::imageNamed(picture);
        // A picture that loads goes above the title with the title strip reserved; otherwise a
        // shared background image is used and the title is drawn over it.
        if (image) {
            button->m_btnType = CCustomButton::kImageAboveTitle;
            button->m_textHeight = kTextHeight;
        } else {
            button->m_btnType = CCustomButton::kTitleOverImage;
            image = UIImage::imageNamed("multplegrouprtng.png");
        }
        button->setImage(image, UIControlStateNormal);
        addSubview(button);
        // The action keeps only a weak copy of the delegate, so the button never keeps the
        // delegate alive.
        std::weak_ptr<CNineGridViewDelegate> weak = m_delegate;
        button->addTarget(this,
                          UIControlAction{"buttonPress:",
                                          [weak](UIControl& sender, UIEvent*) {
                                              auto target = weak.lock();
                                              // A sender that is not a CCustomButton, or a
                                              // delegate already gone, is ignored.
                                              auto* b = dynamic_cast<CCustomButton*>(&sender);
                                              if (target && b) target->buttonPress(*b);
                                          }},
                          UIControlEventTouchUpInside);
        m_btnArray.push_back(std::move(button));
    }
}

void CNineGridView::reSetBTNPosition() {
    for (size_t i = 0; i < m_btnArray.size(); ++i) {
        auto& button = m_btnArray[i];
        const CGFloat extra =
            button->m_btnType == CCustomButton::kImageAboveTitle ? kTextHeight : 0;
        // Buttons fill rows left to right: with four columns, index 5 sits in row 1, column 1.
        const int col = static_cast<int>(i) % m_col;
        const int row = static_cast<int>(i) / m_col;
        // Worked example: a pictured button in row 1, column 1 of the grid above sits at x = 10 +
        // 1 * (14.67 + 64), about 88.67, and y = 10 + 1 * (25 + 64 + 15) = 114.
        button->setFrame(CGRectMake(kGridMargin + col * (m_margin_w + kButtonSide),
                                    kGridMargin + row * (extra + kButtonSide + kRowGap), kButtonSide,
                                    extra + kButtonSide));
    }
    // Ceiling division: nine buttons in four columns make three rows; no buttons make zero rows.
    m_row = m_btnArray.empty() ? 0 : static_cast<int>((m_btnArray.size() + m_col - 1) / m_col);
}

void CNineGridView::resizeSubviewsWithOldSize(CGSize oldSize) {
    // The base class resizes first, then the columns are recounted from the new bounds and every
    // button is placed again.
    UIView::resizeSubviewsWithOldSize(oldSize);
    countRowAndCol(bounds().size.width, bounds().size.height);
    reSetBTNPosition();
}
