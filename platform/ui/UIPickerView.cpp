/*
 * Keeps per-component row counts and selections, read lazily from the data source, and draws and
 * drags the wheels through a PickerWheelDrag. The counts are read by the first query that calls
 * loadIfNeeded or after a reload, and every selection is then clamped to its component's rows.
 * Code paths such as selectRow and the reloads change the selection silently and stop a spin. The
 * user paths (touch end, touch cancel, a fling's settle, the mouse wheel) call spinToRow, which
 * tells the delegate, only when the row differs from the current selection.
 */
#include "UIPickerView.h"

#include <algorithm>

#include "UIGraphics.h"
#include "UITouch.h"

UIPickerView::UIPickerView(CGRect frame) : UIView(frame) {
    // A zero height means none was given, so the default of 216 is used; a zero width is kept.
    if (frame.size.height == 0) {
        CGRect f = frame;
        f.size.height = kDefaultHeight;
        setFrame(f);
    }
    setContentMode(UIViewContentMode::Redraw);
    m_drag.onFrame = [this] { setNeedsDisplay(); };
    // A flung wheel has come to rest: the delegate hears of its row once, when it changed.
    m_drag.onSettle = [this](long component, long row) {
        // Kept while the delegate is told, which may let go of the picker.
        const auto keep = weak_from_this().lock();
        setNeedsDisplay();
        if (row != selectedRowInComponent(component)) spinToRow(row, component);
    };
}

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> source) {
    m_dataSource = std::move(source);
    // Marks the counts stale; the next query reads them from the new source.
    m_loaded = false;
    setNeedsDisplay();
}

void UIPickerView::loadIfNeeded() const {
    if (m_loaded) return;
    m_loaded = true;
    auto source = m_dataSource.lock();
    // The data source and delegate take a non-const picker, so this const query casts its
    // constness away to call them.
    auto* self = const_cast<UIPickerView*>(this);
    const long components =
        source ? std::max(0L, source->numberOfComponentsInPickerView(*self)) : 0;
    // Counts restart at zero while existing selections are kept (extras dropped when components
    // shrink, new ones starting at 0), so a reload keeps the chosen rows where they still exist.
    m_rows.assign(static_cast<size_t>(components), 0);
    m_selected.resize(static_cast<size_t>(components), 0);
    for (size_t c = 0; c < m_rows.size(); ++c) {
        // A negative count from the source counts as zero rows.
        m_rows[c] = std::max(0L, source->pickerView(*self, static_cast<long>(c)));
        clampSelection(c);
    }
}

void UIPickerView::clampSelection(size_t component) const {
    const long rows = m_rows[component];
    long& selected = m_selected[component];
    // E.g. 5 rows and a selection of 9 gives 4, a selection of -3 gives 0, and 0 rows gives -1.
    selected = rows == 0 ? -1 : std::clamp(selected, 0L, rows - 1);
}

long UIPickerView::numberOfComponents() const {
    loadIfNeeded();
    return static_cast<long>(m_rows.size());
}

long UIPickerView::numberOfRowsInComponent(long component) const {
    loadIfNeeded();
    if (component < 0 || component >= static_cast<long>(m_rows.size())) return 0;
    return m_rows[static_cast<size_t>(component)];
}

std::string UIPickerView::titleForRow(long row, long component) const {
    // The range check also loads the counts, so the delegate is only asked for rows the source
    // reported.
    if (row < 0 || row >= numberOfRowsInComponent(component)) return {};
    std::string title;
    auto* self = const_cast<UIPickerView*>(this);
    sendOptional(m_delegate, UIPickerViewDelegateOp::TitleForRow, [&](UIPickerViewDelegate& d) {
        title = d.pickerViewTitleForRow(*self, row, component);
    });
    return title;
}

void UIPickerView::selectRow(long row, long component, bool) {
    loadIfNeeded();
    if (component < 0 || component >= static_cast<long>(m_rows.size())) return;
    const auto c = static_cast<size_t>(component);
    // A wheel spinning from the old selection stops.
    if (m_drag.isSpinning()) m_drag.cancel();
    // A row out of range is clamped rather than refused.
    m_selected[c] = row;
    clampSelection(c);
    setNeedsDisplay();
}

long UIPickerView::selectedRowInComponent(long component) const {
    loadIfNeeded();
    if (component < 0 || component >= static_cast<long>(m_rows.size())) return -1;
    return m_selected[static_cast<size_t>(component)];
}

void UIPickerView::reloadAllComponents() {
    if (m_drag.isSpinning()) m_drag.cancel();
    m_loaded = false;
    loadIfNeeded();
    setNeedsDisplay();
}

void UIPickerView::reloadComponent(long component) {
    // Before the first load there is nothing to refresh, so the whole picker is read instead.
    if (!m_loaded) {
        loadIfNeeded();
        return;
    }
    auto source = m_dataSource.lock();
    if (!source || component < 0 || component >= static_cast<long>(m_rows.size())) return;
    // Only a spin on this component is stopped; the other wheels keep turning.
    if (m_drag.isSpinning() && m_drag.wheel() == component) m_drag.cancel();
    const auto c = static_cast<size_t>(component);
    m_rows[c] = std::max(0L, source->pickerView(*this, component));
    clampSelection(c);
    setNeedsDisplay();
}

void UIPickerView::settleSpin() {
    m_drag.settle();
}

bool UIPickerView::spinToRow(long row, long component) {
    // The row check fails for a component out of range (its count is 0), so the index below stays
    // in bounds.
    if (!isUserInteractionEnabled()) return false;
    if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
    m_selected[static_cast<size_t>(component)] = row;
    setNeedsDisplay();
    sendOptional(m_delegate, UIPickerViewDelegateOp::DidSelectRow,
                 [&](UIPickerViewDelegate& d) { d.pickerViewDidSelectRow(*this, row, component); });
    return true;
}

// --- Drawing and the finger ------------------------------------------------------------------

std::vector<PickerWheel> UIPickerView::wheels() const {
    std::vector<PickerWheel> out;
    const long components = numberOfComponents();
    for (long c = 0; c < components; ++c) {
        PickerWheel wheel;
        wheel.rows = numberOfRowsInComponent(c);
        wheel.selected = selectedRowInComponent(c);
        wheel.title = [this, c](long row) { return titleForRow(row, c); };
        out.push_back(std::move(wheel));
    }
    return out;
}

void UIPickerView::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    PickerWheelDrag::draw(*context, bounds(), wheels(), m_drag);
}

void UIPickerView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // Only one finger drags at a time; further touches while one is held are ignored.
    if (m_dragTouch || touches.empty()) return;
    const UITouch& touch = *touches.front();
    // A press stops a wheel that spins (catching it when it is the wheel pressed).
    const bool spinning = m_drag.isSpinning();
    if (m_drag.begin(touch.locationInView(this), touch.timestamp(), bounds(), wheels()))
        m_dragTouch = &touch;
    // A press that stopped a spin redraws even when it started no drag.
    if (spinning) setNeedsDisplay();
}

void UIPickerView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    for (const auto& touch : touches) {
        if (touch.get() != m_dragTouch) continue;
        m_drag.move(touch->locationInView(this), touch->timestamp());
        setNeedsDisplay();
    }
}

void UIPickerView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    for (const auto& touch : touches) {
        if (touch.get() != m_dragTouch) continue;
        m_dragTouch = nullptr;
        const long component = m_drag.wheel();
        const long row = m_drag.end(touch->locationInView(this), touch->timestamp());
        setNeedsDisplay();
        // The wheel settles (unless flung: then once it comes to rest); the delegate hears
        // of a row only when it changed.
        if (row >= 0 && row != selectedRowInComponent(component)) spinToRow(row, component);
        return;
    }
}

void UIPickerView::touchesCancelled(const UITouchSet& touches, UIEvent*) {
    for (const auto& touch : touches) {
        if (touch.get() != m_dragTouch) continue;
        m_dragTouch = nullptr;
        const long component = m_drag.wheel();
        const long row = m_drag.cancelTouch();
        setNeedsDisplay();
        // A wheel caught spinning rests where it was caught.
        if (row >= 0 && row != selectedRowInComponent(component)) spinToRow(row, component);
        return;
    }
}

bool UIPickerView::scrollWheel(CGPoint point, double, double dy) {
    if (dy == 0) return false;
    // A spinning wheel comes to rest first; the turn goes on from there.
    if (!m_dragTouch) m_drag.settle();
    const auto [component, row] =
        PickerWheelDrag::wheelTurn(point, bounds(), wheels(), dy, m_wheelPending);
    // A point outside every wheel leaves the event unhandled.
    if (component < 0) return false;
    // A finger turning a wheel keeps it.
    if (!m_dragTouch && row != selectedRowInComponent(component)) spinToRow(row, component);
    return true;
}
