#include "CRichTextControlAtts.h"

#include "Text.h"

void CTakePhotoRTAtt::setResolutionWithStr(const std::optional<std::string>& text) {
    setResolution(CGSizeZero);
    if (!text || text->find('|') == std::string::npos) return;
    const auto parts = text::componentsSeparatedByString(*text, "|");
    if (parts.size() != 2) return;
    const int width = Value(parts[0]).intValue();
    const int height = Value(parts[1]).intValue();
    if (width == 0 || height == 0) return;
    setResolution(CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)});
}

// ---- CPositionRTAtt
// ------------------------------------------------------------------------------

void CPositionRTAtt::BeginLocation() {
    const auto receiver = std::static_pointer_cast<CPositionRTAtt>(self());
    CPositioningHelper::getCoordWithReceiver(PositioningReceiver(receiver), Value());
}

void CPositionRTAtt::EndLocation() {
    const auto receiver = std::static_pointer_cast<CPositionRTAtt>(self());
    CPositioningHelper::cancelGetCoordWithReceiver(PositioningReceiver(receiver));
}

void CPositionRTAtt::EndGetAddress() {
    const auto receiver = std::static_pointer_cast<CPositionRTAtt>(self());
    CPositioningHelper::cancelGetAddrWithReceiver(PositioningReceiver(receiver));
}

void CPositionRTAtt::positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord,
                                                  const Value& /*userInfo*/,
                                                  const NSErrorPtr& error) {
    if (error) return;
    setM_nLatitude(static_cast<float>(coord.latitude));
    setM_nLongitude(static_cast<float>(coord.longitude));
}
