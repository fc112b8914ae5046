#pragma once
// A picker of rows in one or more spinning components.
//
// The data source tells how many components and rows there are; the delegate gives the
// rows' titles and hears the user's selections. The picker reads the counts when it is
// reloaded (and the first time it is asked); a selection outside the rows is moved to the
// last row, and a component without rows has no selection (-1). Selecting from code tells
// the delegate nothing; a spin by the user (`spinToRow`, the test hook) does. A wheel flung
// by the finger spins on (PickerWheel.h): its selection changes, and the delegate hears of
// the row, once, when it has come to rest. Selecting or reloading from code stops a spin
// untold.

#include <memory>
#include <string>
#include <vector>

#include "OptionalMethods.h"
#include "PickerWheel.h"
#include "UIView.h"

class UIPickerView;

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual long numberOfComponentsInPickerView(UIPickerView& picker) = 0;
    virtual long pickerView(UIPickerView& picker, long numberOfRowsInComponent) = 0;
};

enum class UIPickerViewDelegateOp { TitleForRow, DidSelectRow };

class UIPickerViewDelegate : public OptionalMethods<UIPickerViewDelegateOp> {
public:
    virtual std::string pickerViewTitleForRow(UIPickerView&, long /*row*/, long /*component*/) {
        return {};
    }
    virtual void pickerViewDidSelectRow(UIPickerView&, long /*row*/, long /*component*/) {}
};

class UIPickerView : public UIView {
public:
    static constexpr CGFloat kDefaultHeight = 216;

    explicit UIPickerView(CGRect frame = CGRect{});

    std::string className() const override { return "UIPickerView"; }

    std::weak_ptr<UIPickerViewDataSource> dataSource() const { return m_dataSource; }
    void setDataSource(std::weak_ptr<UIPickerViewDataSource> source);
    std::weak_ptr<UIPickerViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows) { m_showsSelectionIndicator = shows; }

    long numberOfComponents() const;
    long numberOfRowsInComponent(long component) const;
    // The delegate's title; empty when it gives none or the row does not exist.
    std::string titleForRow(long row, long component) const;

    // Moves the selection of the component (clamped to its rows); nothing is told.
    void selectRow(long row, long component, bool animated);
    // -1 when the component has no rows or does not exist.
    long selectedRowInComponent(long component) const;
    void reloadAllComponents();
    void reloadComponent(long component);

    // A wheel still spinning after a fling comes to rest at once on the row nearest the band,
    // which is then its selected row; the delegate hears of it as when a spin ends (once, when
    // the row changed). Nothing happens when no wheel spins. For one who takes the selection
    // now (a Done button): the row the person sees is the row taken.
    void settleSpin();

    // The user spins the component to the row: it is selected and the delegate told.
    // Ignored (false) when the picker takes no interaction or the row does not exist.
    bool spinToRow(long row, long component);

    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    // The mouse wheel spins the wheel under the pointer a row a notch (as spinToRow).
    bool scrollWheel(CGPoint point, double dx, double dy) override;

private:
    std::vector<PickerWheel> wheels() const;

    void loadIfNeeded() const;
    void clampSelection(size_t component) const;

    std::weak_ptr<UIPickerViewDataSource> m_dataSource;
    std::weak_ptr<UIPickerViewDelegate> m_delegate;
    bool m_showsSelectionIndicator = false;
    // Read from the data source on demand.
    mutable bool m_loaded = false;
    mutable std::vector<long> m_rows;
    mutable std::vector<long> m_selected;
    // The finger turning a wheel, and its touch (not owned).
    PickerWheelDrag m_drag;
    const UITouch* m_dragTouch = nullptr;
    // Fractions of a notch of the mouse wheel not yet turned.
    double m_wheelPending = 0;
};
