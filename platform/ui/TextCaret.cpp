#include "TextCaret.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "CGContext.h"
#include "PangoShared.h"
#include "RunLoop.h"
#include "ScreenDamage.h"
#include "UIApplication.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UIWindow.h"

namespace {
// The carets that have a blinking timer (main thread only).
std::vector<TextCaret*>& blinkingCarets() {
    static auto* carets = new std::vector<TextCaret*>;
    return *carets;
}
}  // namespace

TextCaret::TextCaret() {
    m_color = UIColor::blackColor();
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);  // inactive
}

TextCaret::~TextCaret() {
    // The timer's action points at this view: it must never run again.
    stopBlinking();
}

void TextCaret::setColor(std::shared_ptr<UIColor> color) {
    if (!color) color = UIColor::blackColor();
    const bool same = m_color->cgColor() == color->cgColor();
    m_color = std::move(color);
    if (!same && m_lit) setNeedsDisplay();
}

void TextCaret::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    m_on = true;
    setHidden(!active);
    update();
}

void TextCaret::restart() {
    if (!m_active) return;
    m_on = true;
    if (m_timer) m_timer->setFireDateFromNow(kBlinkSeconds);
    light(shownOnKeyWindow());
}

void TextCaret::setHidden(bool hidden) {
    UIView::setHidden(hidden);
    update();
}

void TextCaret::didMoveToWindow() {
    UIView::didMoveToWindow();
    update();
}

void TextCaret::update() {
    bool blinks = m_active && !isHidden() && window() != nullptr;
    if (blinks && superview() && superview()->isHidden()) blinks = false;
    if (blinks != (m_timer != nullptr)) {
        if (blinks) {
            // On for a whole phase whenever it starts.
            m_on = true;
            // In every mode of the loop: it blinks while a list is dragged too.
            m_timer = Timer::create(kBlinkSeconds, true, [this](Timer&) { blink(); });
            RunLoop::main().addTimer(m_timer, RunLoopMode::Common);
            blinkingCarets().push_back(this);
        } else {
            stopBlinking();
        }
    }
    light(m_active && m_on && shownOnKeyWindow());
}

void TextCaret::stopBlinking() {
    if (!m_timer) return;
    m_timer->invalidate();
    m_timer.reset();
    std::erase(blinkingCarets(), this);
}

void TextCaret::windowsChanged() {
    for (TextCaret* caret : blinkingCarets())
        caret->light(caret->m_active && caret->m_on && caret->shownOnKeyWindow());
}

bool TextCaret::shownOnKeyWindow() const {
    UIWindow* shownIn = window();
    if (!shownIn || !shownIn->isKeyWindow()) return false;
    // A view does not hear its ancestors hide: under a hidden one it draws nothing new.
    for (const UIView* v = this; v; v = v->superview())
        if (v->isHidden()) return false;
    // An alert (shown in a window of its own, never made key) covers the window below it.
    for (const UIWindow* other : UIApplication::sharedApplication()->windows())
        if (other != shownIn && !other->isHidden() && other->windowLevel() >= UIWindowLevelAlert &&
            other->windowLevel() > shownIn->windowLevel())
            return false;
    return true;
}

void TextCaret::blink() {
    // Taken off its window without the move being told (an ancestor went): no more blinks.
    if (!window()) {
        update();
        return;
    }
    m_on = !m_on;
    light(m_on && shownOnKeyWindow());
}

void TextCaret::light(bool lit) {
    if (lit == m_lit) return;
    m_lit = lit;
    // Only the caret's own drawing changes: the window may draw just its box.
    ScreenDamage::redisplay(*this);
}

void TextCaret::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !m_lit) return;
    context->setFillColorWithColor(*m_color);
    context->fillRect(bounds());
}

CGPoint TextCaret::placeInText(std::string_view text, size_t index, const UIFont& font,
                               CGFloat width, NSTextAlignment alignment) {
    // Laid out as drawText lays out a label's text: pango at the box's width, each line as tall
    // as the font's line height, placed on its own by the alignment.
    const std::string valid = pangoshared::validText(text);
    const size_t at = std::min(
        valid.size(), pangoshared::validText(text.substr(0, std::min(index, text.size()))).size());
    const bool wrap = std::isfinite(width) && width < kTextUnboundedExtent;
    int lineNumber = 0;
    int xInLine = 0;
    int lineWidth = 0;
    {
        std::lock_guard<std::mutex> lock(pangoshared::mutex());
        PangoLayout* layout = pango_layout_new(pangoshared::context());
        pangoshared::FontDescription description(font);
        pango_layout_set_font_description(layout, description.get());
        pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));
        if (wrap) {
            pango_layout_set_width(
                layout, width <= 0 ? 0 : static_cast<int>(std::lround(width * PANGO_SCALE)));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        pango_layout_index_to_line_x(layout, static_cast<int>(at), FALSE, &lineNumber, &xInLine);
        if (PangoLayoutLine* line = pango_layout_get_line_readonly(layout, lineNumber)) {
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            lineWidth = logical.width;
        }
        g_object_unref(layout);
    }
    CGFloat x = pangoshared::points(xInLine);
    const CGFloat shownWidth = pangoshared::points(lineWidth);
    if (wrap && alignment == NSTextAlignment::Center) x += (width - shownWidth) / 2;
    if (wrap && alignment == NSTextAlignment::Right) x += width - shownWidth;
    return CGPointMake(x, std::max(0, lineNumber) * font.lineHeight());
}
