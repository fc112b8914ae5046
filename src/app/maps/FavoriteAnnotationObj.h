#pragma once
// A favourite place of the map: its identity, the name the user gave it, the address parts
// it was found with and its position. The favourites store keeps these in the enterprise's
// "location.db".

#include <string>

#include "CGUID.h"
#include "Value.h"

// An object, so that the favourites screens can hand one to the map screens in a
// notification's user info.
class FavoriteAnnotationObj : public Object {
public:
    std::string className() const override { return "FavoriteAnnotationObj"; }

    const _GUID& m_annotatonid() const { return m_annotatonidValue; }
    void setM_annotatonid(const _GUID& value) { m_annotatonidValue = value; }
    const std::string& m_title() const { return m_titleValue; }
    void setM_title(std::string value) { m_titleValue = std::move(value); }
    const std::string& m_streetNumber() const { return m_streetNumberValue; }
    void setM_streetNumber(std::string value) { m_streetNumberValue = std::move(value); }
    const std::string& m_streetName() const { return m_streetNameValue; }
    void setM_streetName(std::string value) { m_streetNameValue = std::move(value); }
    const std::string& m_district() const { return m_districtValue; }
    void setM_district(std::string value) { m_districtValue = std::move(value); }
    const std::string& m_city() const { return m_cityValue; }
    void setM_city(std::string value) { m_cityValue = std::move(value); }
    const std::string& m_province() const { return m_provinceValue; }
    void setM_province(std::string value) { m_provinceValue = std::move(value); }
    const std::string& m_strAddress() const { return m_strAddressValue; }
    void setM_strAddress(std::string value) { m_strAddressValue = std::move(value); }
    double m_latitude() const { return m_latitudeValue; }
    void setM_latitude(double value) { m_latitudeValue = value; }
    double m_longitude() const { return m_longitudeValue; }
    void setM_longitude(double value) { m_longitudeValue = value; }

private:
    _GUID m_annotatonidValue{};
    std::string m_titleValue;
    std::string m_streetNumberValue;
    std::string m_streetNameValue;
    std::string m_districtValue;
    std::string m_cityValue;
    std::string m_provinceValue;
    std::string m_strAddressValue;
    double m_latitudeValue = 0;
    double m_longitudeValue = 0;
};
