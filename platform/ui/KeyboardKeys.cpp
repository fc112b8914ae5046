/*
 * Draws the simulated keyboard's keys and turns taps on them into typing. KeyboardKeysView keeps a
 * page (letters, numbers or pad), a decimal-pad flag, the return key type and a shift state.
 * rebuild turns these into key views, each paired with a place in grid units: tenths of the width
 * per column (thirds on the pad) and rows of fixed pitch. placeKeys scales those places to the
 * current bounds, and layoutSubviews calls it again. A KeyboardKeyView tracks one finger and calls
 * its action when the finger lifts inside. The action routes to press, which either changes state
 * and rebuilds or calls Keyboard's typing entry points.
 */
#include "KeyboardKeys.h"

#include <algorithm>
#include <cmath>

#include "CGPath.h"
#include "Keyboard.h"
#include "NSStringDrawing.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UITouch.h"

// Character keys type their text; the others are drawn as symbols or labels and handled one by one
// in press.
enum class KeyboardKeyKind { Character, Shift, Delete, Space, Return, ToNumbers, ToLetters };

namespace {

// A phone's light keyboard.
constexpr CGColor kKeyboardBackground{0.82, 0.835, 0.86, 1};
constexpr CGColor kKeyboardLightKey{1, 1, 1, 1};
constexpr CGColor kKeyboardDarkKey{0.67, 0.69, 0.73, 1};
constexpr CGColor kKeyboardBlueKey{0, 0.48, 1, 1};
constexpr CGColor kKeyboardPressedBlueKey{0, 0.36, 0.8, 1};
constexpr CGColor kKeyboardKeyShadow{0.53, 0.54, 0.56, 1};
constexpr CGColor kKeyboardKeyText{0, 0, 0, 1};
constexpr CGColor kKeyboardWhiteText{1, 1, 1, 1};

constexpr CGFloat kKeyboardTopInset = 8;
// Row r starts at 8 + 54·r, so the fourth row (r = 3) spans 170 to 212, inside the 216-point
// keyboard; the 12 points between 42-point keys form the vertical gap.
constexpr CGFloat kKeyboardRowPitch = 54;
constexpr CGFloat kKeyboardKeyHeight = 42;
constexpr CGFloat kKeyboardKeyGap = 6;
constexpr CGFloat kKeyboardKeyRadius = 5;

// One key's place before scaling; `row` is 0–3 and is overwritten by rebuild's add.
struct KeyboardKeySpec {
    KeyboardKeyKind kind;
    std::string text;
    // Units of a tenth of the width (a third on the pad), from the left of the row.
    CGFloat x;
    CGFloat width;
    int row = 0;
};

// Gives one-unit character keys side by side from x: "asdfghjkl" from 0.5 fills 0.5–9.5, centring
// nine keys in ten columns.
std::vector<KeyboardKeySpec> keyboardCharacterRow(const std::vector<std::string>& chars,
                                                  CGFloat x) {
    std::vector<KeyboardKeySpec> row;
    for (const auto& c : chars) {
        row.push_back({KeyboardKeyKind::Character, c, x, 1});
        x += 1;
    }
    return row;
}

std::vector<std::string> keyboardSplit(const std::string& chars) {
    std::vector<std::string> out;
    for (size_t i = 0; i < chars.size();) {
        const unsigned char lead = static_cast<unsigned char>(chars[i]);
        // Unlike Keyboard.cpp's splitter, any other lead byte of 0x80 and up is taken as 4 bytes;
        // substr stops at the string's end.
        const size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        out.push_back(chars.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// One key: a rounded cap with its text or symbol, darker while a finger is on it.
class KeyboardKeyView : public UIView {
public:
    // Transparent and redrawn on resize, since drawRect paints rounded caps that depend on the
    // bounds; the accessibility label is the character itself or the key's name.
    KeyboardKeyView(KeyboardKeyKind kind, std::string text)
        : m_kind(kind), m_text(std::move(text)) {
        setBackgroundColor(UIColor::clearColor());
        setOpaque(false);
        setContentMode(UIViewContentMode::Redraw);
        switch (kind) {
            case KeyboardKeyKind::Character:
                setAccessibilityLabel(m_text);
                break;
            case KeyboardKeyKind::Shift:
                setAccessibilityLabel("shift");
                break;
            case KeyboardKeyKind::Delete:
                setAccessibilityLabel("delete");
                break;
            case KeyboardKeyKind::Space:
                setAccessibilityLabel("space");
                break;
            case KeyboardKeyKind::Return:
                setAccessibilityLabel("return");
                break;
            case KeyboardKeyKind::ToNumbers:
                setAccessibilityLabel("123");
                break;
            case KeyboardKeyKind::ToLetters:
                setAccessibilityLabel("ABC");
                break;
        }
    }
    std::string className() const override { return "UIKeyboardKey"; }

    KeyboardKeyKind kind() const { return m_kind; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    const std::string& text() const { return m_text; }
    void setText(std::string text) {
        m_text = std::move(text);
        // Only character keys take their label from the text; the other kinds keep their fixed
        // names.
        if (m_kind == KeyboardKeyKind::Character) setAccessibilityLabel(m_text);
        setNeedsDisplay();
    }
    void setOn(bool on) {
        if (on == m_on) return;
        m_on = on;
        setNeedsDisplay();
    }
    void setBlue(bool blue) {
        m_blue = blue;
        setNeedsDisplay();
    }

    void drawRect(CGRect) override {
        CGContext* context = UIGraphicsGetCurrentContext();
        if (!context) return;
        const CGRect b = bounds();
        // Too small to draw a cap; nothing is painted.
        if (b.size.width <= 1 || b.size.height <= 1) return;
        // Character, space and a shift that is on have light caps; shift off, delete, return and
        // the page switches have dark ones.
        const bool light = m_kind == KeyboardKeyKind::Character ||
                           m_kind == KeyboardKeyKind::Space ||
                           (m_kind == KeyboardKeyKind::Shift && m_on);
        CGColor cap = light ? kKeyboardLightKey : kKeyboardDarkKey;
        // A blue key darkens while pressed; other keys swap light and dark while pressed.
        if (m_blue)
            cap = m_pressed ? kKeyboardPressedBlueKey : kKeyboardBlueKey;
        else if (m_pressed)
            cap = light ? kKeyboardDarkKey : kKeyboardLightKey;
        // The cap's shadow shows as a darker line under it.
        fillRounded(*context, CGRectMake(0, 1, b.size.width, b.size.height - 1),
                    kKeyboardKeyShadow);
        // The cap is drawn one point shorter than the shadow behind it, leaving a one-point strip
        // of shadow at the bottom edge.
        fillRounded(*context, CGRectMake(0, 0, b.size.width, b.size.height - 1), cap);
        const CGColor ink = m_blue ? kKeyboardWhiteText : kKeyboardKeyText;
        switch (m_kind) {
            case KeyboardKeyKind::Shift:
                drawShift(*context, b, ink);
                return;
            case KeyboardKeyKind::Delete:
                drawDelete(*context, b, ink);
                return;
            default:
                break;
        }
        // Characters use a 22-point font; labels such as the return title use 16 points.
        const bool big = m_kind == KeyboardKeyKind::Character;
        auto font = UIFont::systemFontOfSize(big ? 22 : 16);
        const CGFloat lineHeight = font->lineHeight();
        // One line, centred in the key minus the shadow strip with two points either side,
        // truncated at the tail when too wide.
        drawText(*context, m_text,
                 CGRectMake(2, (b.size.height - 1 - lineHeight) / 2, b.size.width - 4, lineHeight),
                 *font, ink, LineBreakMode::TruncatingTail, NSTextAlignment::Center, 1);
    }

    void touchesBegan(const UITouchSet& touches, UIEvent*) override {
        // Only the first finger is followed; later touches are ignored until it lifts or is
        // cancelled.
        if (m_touch || touches.empty()) return;
        m_touch = touches.front().get();
        setPressed(true);
    }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override {
        for (const auto& touch : touches)
            if (touch.get() == m_touch) setPressed(pointInside(touch->locationInView(this)));
    }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override {
        for (const auto& touch : touches) {
            if (touch.get() != m_touch) continue;
            m_touch = nullptr;
            const bool inside = pointInside(touch->locationInView(this));
            setPressed(false);
            // The press may lay the keys out anew and drop this key.
            auto keep = weak_from_this().lock();
            // The action runs only when the finger lifts inside the key; it is copied so the
            // callable it runs is a local one.
            if (inside && m_action) {
                auto action = m_action;
                action();
            }
            return;
        }
    }
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override {
        for (const auto& touch : touches) {
            if (touch.get() != m_touch) continue;
            // A cancelled touch clears the pressed look without running the action.
            m_touch = nullptr;
            setPressed(false);
        }
    }

private:
    void setPressed(bool pressed) {
        if (pressed == m_pressed) return;
        m_pressed = pressed;
        setNeedsDisplay();
    }
    // Fills one rounded rectangle with the key corner radius.
    static void fillRounded(CGContext& context, CGRect rect, const CGColor& color) {
        context.setFillColor(color);
        CGPath path;
        path.addRoundedRect(rect, kKeyboardKeyRadius, kKeyboardKeyRadius);
        context.addPath(path);
        context.fillPath();
    }
    // An upward arrow, filled while shift is on.
    void drawShift(CGContext& context, CGRect b, const CGColor& ink) const {
        // Offsets are in points from the cap's centre, which excludes the one-point shadow strip;
        // the head is 18 wide and the stem 8.
        const CGFloat cx = b.size.width / 2, cy = (b.size.height - 1) / 2;
        CGPath arrow;
        arrow.moveToPoint({cx, cy - 9});
        arrow.addLineToPoint({cx + 9, cy + 1});
        arrow.addLineToPoint({cx + 4, cy + 1});
        arrow.addLineToPoint({cx + 4, cy + 8});
        arrow.addLineToPoint({cx - 4, cy + 8});
        arrow.addLineToPoint({cx - 4, cy + 1});
        arrow.addLineToPoint({cx - 9, cy + 1});
        arrow.closeSubpath();
        context.addPath(arrow);
        if (m_on) {
            context.setFillColor(ink);
            context.fillPath();
        } else {
            context.setStrokeColor(ink);
            context.setLineWidth(1.5);
            context.strokePath();
        }
    }
    // A left-pointing tag with a cross in it.
    void drawDelete(CGContext& context, CGRect b, const CGColor& ink) const {
        // Centred two points right of the middle; the tag spans from 13 left to 10 right of the
        // centre and 16 high, with the two cross strokes drawn inside.
        const CGFloat cx = b.size.width / 2 + 2, cy = (b.size.height - 1) / 2;
        CGPath tag;
        tag.moveToPoint({cx - 13, cy});
        tag.addLineToPoint({cx - 6, cy - 8});
        tag.addLineToPoint({cx + 10, cy - 8});
        tag.addLineToPoint({cx + 10, cy + 8});
        tag.addLineToPoint({cx - 6, cy + 8});
        tag.closeSubpath();
        tag.moveToPoint({cx - 3, cy - 4});
        tag.addLineToPoint({cx + 5, cy + 4});
        tag.moveToPoint({cx + 5, cy - 4});
        tag.addLineToPoint({cx - 3, cy + 4});
        context.setStrokeColor(ink);
        context.setLineWidth(1.5);
        context.addPath(tag);
        context.strokePath();
    }

    KeyboardKeyKind m_kind;
    std::string m_text;
    std::function<void()> m_action;
    // For the shift key: whether shift is on, which fills its arrow and lightens its cap.
    bool m_on = false;
    // Set for the return key when the return key type is not 0.
    bool m_blue = false;
    bool m_pressed = false;
    // The finger on the key (not owned).
    const UITouch* m_touch = nullptr;
};

KeyboardKeysView::KeyboardKeysView(CGRect frame) : UIView(frame) {
    // The keyboard's background colour fills the gaps between keys; the view stretches with its
    // host.
    setBackgroundColor(UIColor::colorWithCGColor(kKeyboardBackground));
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    rebuild();
}

// Types 2, 6 and 8 share one title; every value not listed, including 0, gets the default title.
std::string KeyboardKeysView::returnKeyTitle(int returnKeyType) {
    switch (returnKeyType) {
        case 1:
            return "前往";
        case 2:
        case 6:
        case 8:
            return "搜索";
        case 3:
            return "加入";
        case 4:
            return "下一项";
        case 5:
            return "路线";
        case 7:
            return "发送";
        case 9:
            return "完成";
        case 10:
            return "紧急呼叫";
        case 11:
            return "继续";
        default:
            return "换行";
    }
}

void KeyboardKeysView::configure(int keyboardType, int returnKeyType) {
    // Number pad types choose the pad, keyboard type 2 the numbers page, anything else letters.
    m_page = keyboardTypeIsNumberPad(keyboardType) ? Page::Pad
             : keyboardType == 2                   ? Page::Numbers
                                                   : Page::Letters;
    m_decimalPad = keyboardType == kKeyboardTypeDecimalPad;
    m_returnKeyType = returnKeyType;
    // Each new input starts unshifted.
    m_shifted = false;
    rebuild();
}

void KeyboardKeysView::rebuild() {
    // Old key views leave the view tree and are dropped, so keys and places are rebuilt from empty
    // and always stay paired by index.
    for (auto& key : m_keys) key->removeFromSuperview();
    m_keys.clear();
    m_places.clear();
    std::vector<KeyboardKeySpec> layouts;
    auto add = [&](std::vector<KeyboardKeySpec> row, int rowIndex) {
        for (auto& layout : row) {
            layout.row = rowIndex;
            layouts.push_back(std::move(layout));
        }
    };
    if (m_page == Page::Pad) {
        int rowIndex = 0;
        // The pad has three rows of three digits, each key one third of the width.
        for (const char* row : {"123", "456", "789"})
            add(keyboardCharacterRow(keyboardSplit(row), 0), rowIndex++);
        std::vector<KeyboardKeySpec> last;
        // The "." key is present only on the decimal pad; without it the bottom row's first third
        // stays empty, with 0 and delete in the second and third.
        if (m_decimalPad) last.push_back({KeyboardKeyKind::Character, ".", 0, 1});
        last.push_back({KeyboardKeyKind::Character, "0", 1, 1});
        last.push_back({KeyboardKeyKind::Delete, "", 2, 1});
        add(std::move(last), 3);
    } else {
        const bool letters = m_page == Page::Letters;
        add(keyboardCharacterRow(keyboardSplit(letters ? "qwertyuiop" : "1234567890"), 0), 0);
        add(keyboardCharacterRow(keyboardSplit(letters ? "asdfghjkl" : "-/:;()¥&@\""),
                                 letters ? 0.5 : 0),
            1);
        std::vector<KeyboardKeySpec> third;
        // Shift exists only on the letters page; on the numbers page the first 1.5 units of the
        // third row stay empty.
        if (letters) third.push_back({KeyboardKeyKind::Shift, "", 0, 1.5});
        for (auto& layout :
             keyboardCharacterRow(keyboardSplit(letters ? "zxcvbnm" : ".,?!'%#"), 1.5))
            third.push_back(std::move(layout));
        // Delete takes the last 1.5 units: 8.5–10.
        third.push_back({KeyboardKeyKind::Delete, "", 8.5, 1.5});
        add(std::move(third), 2);
        // Bottom row: page switch 0–2.5, space 2.5–7.5, return 7.5–10.
        add({{letters ? KeyboardKeyKind::ToNumbers : KeyboardKeyKind::ToLetters,
              letters ? "123" : "ABC", 0, 2.5},
             {KeyboardKeyKind::Space, "空格", 2.5, 5},
             {KeyboardKeyKind::Return, returnKeyTitle(m_returnKeyType), 7.5, 2.5}},
            3);
    }
    for (const auto& layout : layouts) {
        std::string text = layout.text;
        // Upper-casing is done byte by byte, which changes only the ASCII letters of the letter
        // page.
        if (layout.kind == KeyboardKeyKind::Character && m_shifted)
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        auto key = std::make_shared<KeyboardKeyView>(layout.kind, text);
        std::weak_ptr<KeyboardKeyView> weakKey = key;
        // The key is held weakly so the action does not keep its own key alive.
        key->setAction([this, weakKey]() {
            if (auto pressed = weakKey.lock()) press(*pressed);
        });
        if (layout.kind == KeyboardKeyKind::Return) key->setBlue(m_returnKeyType != 0);
        if (layout.kind == KeyboardKeyKind::Shift) key->setOn(m_shifted);
        m_keys.push_back(key);
        // The place stays in grid units (column, row, width in units, one row high) until
        // placeKeys scales it.
        m_places.push_back(CGRectMake(layout.x, layout.row, layout.width, 1));
        addSubview(key);
    }
    // Placed at once: a key is there to be touched as soon as the keyboard shows.
    placeKeys();
}

void KeyboardKeysView::layoutSubviews() {
    UIView::layoutSubviews();
    placeKeys();
}

void KeyboardKeysView::placeKeys() {
    const CGRect b = bounds();
    const bool pad = m_page == Page::Pad;
    // The pad has three wide keys a row; the other pages ten narrow ones.
    const CGFloat unit = b.size.width / (pad ? 3 : 10);
    for (size_t i = 0; i < m_keys.size() && i < m_places.size(); ++i) {
        const CGRect place = m_places[i];
        const CGFloat y = kKeyboardTopInset + place.origin.y * kKeyboardRowPitch;
        // Each key gives up half the gap on either side: a one-unit key at x 0 on a 375-point page
        // gets frame x 3, width 31.5.
        m_keys[i]->setFrame(CGRectMake(place.origin.x * unit + kKeyboardKeyGap / 2, y,
                                       place.size.width * unit - kKeyboardKeyGap,
                                       kKeyboardKeyHeight));
    }
}

void KeyboardKeysView::press(KeyboardKeyView& key) {
    switch (key.kind()) {
        case KeyboardKeyKind::Character: {
            // The key keeps its text after the rebuild below: an upper-case character is typed
            // even though the letters have turned back to small.
            const bool wasShifted = m_shifted;
            // A capital is typed once; the letters turn back to small before the input hears
            // of it, so a return that changes the keys meanwhile finds them settled.
            if (wasShifted) {
                m_shifted = false;
                rebuild();
            }
            Keyboard::type(key.text());
            return;
        }
        case KeyboardKeyKind::Shift:
            // Shift toggles and stays on until a character is typed or the page changes.
            m_shifted = !m_shifted;
            rebuild();
            return;
        case KeyboardKeyKind::Delete:
            Keyboard::deleteBackward();
            return;
        case KeyboardKeyKind::Space:
            Keyboard::type(" ");
            return;
        case KeyboardKeyKind::Return:
            Keyboard::pressReturn();
            return;
        case KeyboardKeyKind::ToNumbers:
            m_page = Page::Numbers;
            // The numbers page has no shift, so the shift state is cleared on the way there.
            m_shifted = false;
            rebuild();
            return;
        case KeyboardKeyKind::ToLetters:
            // Returns to letters unshifted, since ToNumbers cleared the shift state.
            m_page = Page::Letters;
            rebuild();
            return;
    }
}
