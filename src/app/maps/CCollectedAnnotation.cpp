/*
 * Turns a favourite record into a collected map annotation and back. One constructor reads the
 * annotation's fields from a stored favourite; the other builds a new favourite from any
 * annotation. Both mark the result as collected and give it the favourite callout flags and the
 * detail title. The favourite is kept in m_favObj next to the annotation fields.
 */
#include "CCollectedAnnotation.h"

#include "CGUID.h"

CCollectedAnnotation::CCollectedAnnotation(std::shared_ptr<FavoriteAnnotationObj> favObj)
    : m_favObj(favObj ? std::move(favObj) : std::make_shared<FavoriteAnnotationObj>()) {
    setType(MapAnnotationTypeCollected);
    setAliasName(m_favObj->m_title());
    setAddress(m_favObj->m_strAddress());
    setCoordinate({m_favObj->m_latitude(), m_favObj->m_longitude()});
    auto component = std::make_shared<MapAddrComponent>();
    component->streetNumber = m_favObj->m_streetNumber();
    component->streetName = m_favObj->m_streetName();
    component->district = m_favObj->m_district();
    component->city = m_favObj->m_city();
    component->province = m_favObj->m_province();
    setAddressComponent(std::move(component));
    setCallOutOperation(kFavoriteCallOut);
    setDetailTitle("编辑");
}

CCollectedAnnotation::CCollectedAnnotation(const CTolvaMapAnnotation& annotation)
    : m_favObj(tolvaAnnotationToFavObj(annotation)) {
    setType(MapAnnotationTypeCollected);
    setAliasName(annotation.aliasName());
    setAddress(annotation.address());
    setCoordinate(annotation.coordinate());
    setAddressComponent(annotation.addressComponent());
    setCallOutOperation(kFavoriteCallOut);
    setDetailTitle("编辑");
}

std::shared_ptr<CCollectedAnnotation> CCollectedAnnotation::annotationWithFavObj(
    std::shared_ptr<FavoriteAnnotationObj> favObj) {
    return std::make_shared<CCollectedAnnotation>(std::move(favObj));
}

std::shared_ptr<CCollectedAnnotation> CCollectedAnnotation::annotationWithAnnotation(
    const CTolvaMapAnnotation& annotation) {
    return std::make_shared<CCollectedAnnotation>(annotation);
}

std::shared_ptr<FavoriteAnnotationObj> CCollectedAnnotation::tolvaAnnotationToFavObj(
    const CTolvaMapAnnotation& annotation) {
    auto obj = std::make_shared<FavoriteAnnotationObj>();
    // Each conversion takes its id from CGUID::GUIDBytes, not from the source annotation.
    obj->setM_annotatonid(CGUID::GUIDBytes());
    obj->setM_title(annotation.aliasName());
    obj->setM_strAddress(annotation.address());
    obj->setM_latitude(annotation.coordinate().latitude);
    obj->setM_longitude(annotation.coordinate().longitude);
    // Without an address component, the street, district, city and province fields keep their
    // defaults.
    if (const auto& component = annotation.addressComponent()) {
        obj->setM_streetNumber(component->streetNumber);
        obj->setM_streetName(component->streetName);
        obj->setM_district(component->district);
        obj->setM_city(component->city);
        obj->setM_province(component->province);
    }
    return obj;
}

std::shared_ptr<CTolvaMapAnnotation> CCollectedAnnotation::copy() const {
    // The copy shares the same favourite object rather than a duplicate of it; copyInto is then
    // applied to the new annotation.
    auto other = std::make_shared<CCollectedAnnotation>(m_favObj);
    copyInto(*other);
    return other;
}
