#pragma once
// The map screen the form's position and photo controls open to check a place: the position
// as a pin with its address in the panel and, when the control allows it, another point
// taken by a long press or an address typed by hand; "保存" reports the pin's coordinate and
// address to the control, "关闭" reports nothing. Presented modally; it dismisses itself.
//
// Parameter ("qdParam"): "1" latitude and "2" longitude (read at single precision), "3"
// whether the address may be changed, "4" the address to show.

#include <memory>
#include <string>

#include "CGrowingTextViewController.h"
#include "CRichTextMapViewControllerDelegate.h"
#include "CTolvaMapViewController.h"

class CRichTextMapViewController : public CTolvaMapViewController,
                                   public CGrowingTextViewControllerDelegate,
                                   public CRichTextMapScreen {
public:
    static constexpr const char* kUnknownPlace = "未知地点";
    static constexpr double kCentreDelay = 0.25;

    CRichTextMapViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CRichTextMapViewController"; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;

    void mapViewLongPressAtCoordinate(MapView& mapView,
                                      const CLLocationCoordinate2D& coordinate) override;
    void mapViewDidSelectAnnotationView(MapView& mapView, MapAnnotationView& view) override;
    void annotationDetailViewTitleClicked(CAnnotationDetailView& view) override;

    // Opens the address editor over the screen (only when the address may be changed).
    void editAddr();
    void growingTextViewControllerDidEndEdit(CGrowingTextViewController& editor,
                                             const std::string& text) override;
    void growingTextViewControllerCancelEdit(CGrowingTextViewController& editor) override;

    CLLocationCoordinate2D m_coordinate() const { return _coordinate; }
    void setM_coordinate(CLLocationCoordinate2D coordinate) { _coordinate = coordinate; }
    bool m_bCanModifyAddr() const { return _bCanModifyAddr; }
    void setM_bCanModifyAddr(bool can) { _bCanModifyAddr = can; }
    const std::string& m_szOrgAddr() const { return _szOrgAddr; }
    const std::shared_ptr<CGrowingTextViewController>& m_editAddrViewController() const {
        return _editAddrViewController;
    }
    void setM_delegate(std::weak_ptr<CRichTextMapViewControllerDelegate> delegate) override {
        _delegate = std::move(delegate);
    }
    std::weak_ptr<CRichTextMapViewControllerDelegate> m_delegate() const override {
        return _delegate;
    }

    // Whether the coordinate lies on the earth (latitude ±90, longitude ±180).
    static bool isOnEarth(const CLLocationCoordinate2D& coordinate);

private:
    // A new pin of the screen at the coordinate with the address.
    std::shared_ptr<CTolvaMapAnnotation> makePin(const CLLocationCoordinate2D& coordinate,
                                                 const std::string& address) const;

    CLLocationCoordinate2D _coordinate{};
    bool _bCanModifyAddr = false;
    std::string _szOrgAddr;
    std::shared_ptr<CGrowingTextViewController> _editAddrViewController;
    std::weak_ptr<CRichTextMapViewControllerDelegate> _delegate;
};
