/*
 * Shows one place handed over in the screen's parameter list (keys "1" to "4": latitude,
 * longitude, whether the address may be changed, address) as an inserted pin with a callout. When
 * changes are allowed, a long press moves the pin and starts an address lookup, and the callout's
 * detail button opens a growing text editor whose result overwrites the pin's address. The right
 * bar button reports the inserted pin's coordinate and address to the delegate and closes. The
 * inserted annotation in m_mapData is the shared state that every handler reads.
 */
#include "CRichTextMapViewController.h"

#include <cmath>

#include "CCustomNavigationBar.h"
#include "CDispatchHelpers.h"

CRichTextMapViewController::CRichTextMapViewController(CGRect frame, ParamPtr param)
    : CTolvaMapViewController(frame, std::move(param)) {
    CAnnotationDetailViewDelegate::setResponds({AnnotationDetailViewOp::TitleClicked});
    CGrowingTextViewControllerDelegate::setResponds(
        {CGrowingTextViewControllerDelegateOp::DidEndEdit,
         CGrowingTextViewControllerDelegateOp::CancelEdit});
    if (const auto& list = qdParam()) {
        // The control hands the coordinate over at single precision.
        _coordinate.latitude = list->getValueForKey(Value("1")).floatValue();
        _coordinate.longitude = list->getValueForKey(Value("2")).floatValue();
        _bCanModifyAddr = list->getValueForKey(Value("3")).boolValue();
        _szOrgAddr = list->getValueForKey(Value("4")).stringValue();
    }
}

// Rejects NaN and infinities through isfinite. For example, latitude 91 fails, while longitude
// -180 passes because the bounds are inclusive.
bool CRichTextMapViewController::isOnEarth(const CLLocationCoordinate2D& c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90 &&
           std::fabs(c.longitude) <= 180;
}

// An empty address becomes kUnknownPlace. Only an editable screen gets the detail operation, whose
// title click leads to editAddr.
std::shared_ptr<CTolvaMapAnnotation> CRichTextMapViewController::makePin(
    const CLLocationCoordinate2D& coordinate, const std::string& address) const {
    auto pin = std::make_shared<CTolvaMapAnnotation>();
    pin->setType(MapAnnotationTypeInserted);
    pin->setCoordinate(coordinate);
    pin->setAddress(address.empty() ? kUnknownPlace : address);
    if (_bCanModifyAddr) {
        pin->setCallOutOperation(CallOutOperationDetail);
        pin->setDetailTitle("编辑");
    }
    return pin;
}

void CRichTextMapViewController::viewDidLoad() {
    CTolvaMapViewController::viewDidLoad();
    createNavigationBar(Value("查看地图"), "关闭", _bCanModifyAddr ? "保存" : "");
    auto map = mapView();
    UIEdgeInsets insets = map->curEdgeInsets();
    // With the top inset at the bar's bottom, adjustVisibleAreaWithCoordine keeps the pin out from
    // under the bar.
    insets.top = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    map->setCurEdgeInsets(insets);
    setOperationType(MapOperationTypePosition);

    auto pin = makePin(_coordinate, _szOrgAddr);
    // The pin is stored even when it is not drawn, so saving still reports the opened coordinate.
    m_mapData->setInsertedAnnotation(pin);
    // A place off the earth is shown nowhere; the bars still work.
    if (!isOnEarth(_coordinate)) return;
    map->addAnnotation(pin);
    map->adjustVisibleAreaWithCoordine(_coordinate, true);
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    // The delayed selection is skipped if the screen is gone or if a long press has replaced the
    // inserted pin in the meantime.
    dispatchMainThreadAfterDelay(kSelectDelay, [weak, pin] {
        auto self = weak.lock();
        if (self && self->mapData()->insertedAnnotation() == pin)
            self->mapView()->selectAnnotation(pin, true);
    });
}

void CRichTextMapViewController::mapViewDidSelectAnnotationView(MapView& map,
                                                                MapAnnotationView& view) {
    auto annotation = std::dynamic_pointer_cast<CTolvaMapAnnotation>(view.annotation());
    // Reselecting the pin that is already selected would add a second callout.
    if (!annotation || annotation == m_mapData->curSelectedAnnotation()) return;
    m_mapData->setCurSelectedAnnotation(annotation);
    addCallOutViewForAnnotation(annotation);
    // Centre on the pin when the panel or the bar would cover it.
    const CGFloat barBottom = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    // Example: with a 600-point view, a 200-point callout and a bar ending at 64, panelTop is 401.
    // The free rect then spans y 84 to 381, so a pin drawn at y 390 is recentred.
    const CGFloat panelTop = m_curCallOutView ? this->view()->bounds().size.height -
                                                    m_curCallOutView->frame().size.height + 1
                                              : this->view()->bounds().size.height;
    const CGRect free =
        CGRectMake(20, barBottom + 20, map.bounds().size.width - 40, panelTop - barBottom - 40);
    const CGPoint p = map.convertCoordinate(annotation->coordinate());
    if (CGRectContainsPoint(free, p)) return;
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    dispatchMainThreadAfterDelay(kCentreDelay, [weak, annotation] {
        if (auto self = weak.lock())
            self->mapView()->setCenterCoordinate(annotation->coordinate(), true);
    });
}

void CRichTextMapViewController::mapViewLongPressAtCoordinate(
    MapView&, const CLLocationCoordinate2D& coordinate) {
    // On a read-only screen a long press does nothing.
    if (!_bCanModifyAddr) return;
    auto map = mapView();
    const auto old = m_mapData->insertedAnnotation();
    // The new place's address is unknown until the lookup answers; the old place's address
    // would otherwise be reported with the new coordinate when the lookup fails.
    auto pin = makePin(coordinate, std::string());
    // Only one inserted pin is on the map at a time; the old one is dropped before the new one is
    // added.
    if (old) map->removeAnnotation(old);
    m_mapData->setInsertedAnnotation(pin);
    map->addAnnotation(pin);
    map->selectAnnotation(pin, true);
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    // The callout is refreshed only while this pin is still selected. A lookup for a pin that has
    // since been replaced or deselected leaves the screen alone.
    pin->updateAddrComplete([weak, pin](bool, CTolvaMapAnnotation&) {
        auto self = weak.lock();
        if (!self || self->mapData()->curSelectedAnnotation() != pin) return;
        self->updateCallOutViewWithAnnotation(pin);
    });
    // Shows the callout at once, before the lookup answers.
    updateCallOutViewWithAnnotation(pin);
}

void CRichTextMapViewController::annotationDetailViewTitleClicked(CAnnotationDetailView&) {
    editAddr();
}

void CRichTextMapViewController::editAddr() {
    // The check on the existing editor keeps a second tap from stacking another editor.
    if (!_bCanModifyAddr || _editAddrViewController) return;
    auto pin = m_mapData->insertedAnnotation();
    _editAddrViewController = std::make_shared<CGrowingTextViewController>(
        view()->bounds(), pin ? pin->address() : std::string(),
        std::static_pointer_cast<CGrowingTextViewControllerDelegate>(
            std::static_pointer_cast<CRichTextMapViewController>(self())));
    view()->addSubview(_editAddrViewController->view());
    _editAddrViewController->begainEdit();
}

void CRichTextMapViewController::growingTextViewControllerDidEndEdit(
    CGrowingTextViewController& editor, const std::string& text) {
    if (auto pin = m_mapData->insertedAnnotation()) {
        // What the user typed wins over a lookup still running.
        pin->cancelUpdateAddr();
        pin->setAddress(text);
    }
    if (m_curCallOutView) {
        m_curCallOutView->setBSearchingAddr(false);
        m_curCallOutView->updateAddress(text);
    }
    growingTextViewControllerCancelEdit(editor);
}

void CRichTextMapViewController::growingTextViewControllerCancelEdit(
    CGrowingTextViewController& editor) {
    // The local copy keeps the editor alive until its end animation finishes. Callbacks from any
    // editor other than the current one are ignored.
    auto keep = _editAddrViewController;
    if (!keep || keep.get() != &editor) return;
    std::weak_ptr<CTolvaMapViewController> weak = selfMap();
    keep->endEditComplete([weak, keep] {
        keep->view()->removeFromSuperview();
        auto self = std::static_pointer_cast<CRichTextMapViewController>(weak.lock());
        // The member is cleared only if no newer editor has taken its place.
        if (self && self->_editAddrViewController == keep) self->_editAddrViewController.reset();
    });
}

void CRichTextMapViewController::barLeftBtnClick(Object*) {
    // Holds a reference so the controller outlives viewDisappear and the dismissal.
    auto keep = self();
    viewDisappear();
    dismissViewControllerAnimated(true);
}

void CRichTextMapViewController::barRightBtnClick(Object*) {
    auto keep = self();
    viewDisappear();
    // Without a delegate the screen closes without reporting anything.
    if (auto delegate = _delegate.lock()) {
        auto pin = m_mapData->insertedAnnotation();
        // The pin on screen: the opened place unless a long press moved it.
        const CLLocationCoordinate2D coordinate = pin ? pin->coordinate() : _coordinate;
        std::string address = pin ? pin->address() : _szOrgAddr;
        // A pin whose lookup cleared or never set the address, or an editor that returned empty
        // text, is reported as kUnknownPlace.
        if (address.empty()) address = kUnknownPlace;
        delegate->richTextMapViewController(*this, coordinate, address);
    }
    dismissViewControllerAnimated(true);
}
