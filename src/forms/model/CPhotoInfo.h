#pragma once
// One photo of a take-photo control: its JPEG file, the user's remark, the file size, where and
// when it was taken, and how far its locating got. Its text form is
// "<name or path>,<remark>,<lat>;<lng>;3;<y-m-d h:m:s>;64;<address>" (the location part empty
// when locations are not written).
//
// "," and "|" in remarks and addresses, and ";" in addresses, would split the value wrongly
// when it is read back, so they are kept in their full-width forms (，｜；).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CLLocationManager.h"
#include "Value.h"

class CPhotoInfo {
public:
    enum PositionState : int {
        kPositionNone = 0,
        kPositionLocating = 1,
        kPositionFailed = 2,
        kPositionLocated = 3,
    };

    std::shared_ptr<CPhotoInfo> copyWithZone() const { return std::make_shared<CPhotoInfo>(*this); }

    // Type 2: the full path, otherwise the file name; an empty path gives "".
    std::string getText(int type, bool positionEnable) const;
    // Reads a text form; fewer than three comma parts change nothing. For a type other than 2
    // the name is looked up among the stored images (the enterprise's image folder, then the
    // temporary folder).
    void setText(const std::string& text, int type);
    // "y-m-d h:m:s" in the device time zone; fields not given stay unset (0 hours, day 1 …).
    static std::optional<Date> stringToData(const std::string& text);
    // The stored image of that name, or none.
    static std::optional<std::string> findStoredImage(const std::string& name);

    const std::optional<std::string>& m_szPath() const { return m_path; }
    void setM_szPath(std::optional<std::string> path) { m_path = std::move(path); }
    const std::string& m_szRemark() const { return m_remark; }
    void setM_szRemark(const std::string& remark);
    int64_t m_llSize() const { return m_size; }
    void setM_llSize(int64_t size) { m_size = size; }
    const CLLocationCoordinate2D& m_coordinate() const { return m_coord; }
    void setM_coordinate(CLLocationCoordinate2D coord) { m_coord = coord; }
    const std::string& m_szAddr() const { return m_addr; }
    void setM_szAddr(const std::string& addr);
    const std::optional<Date>& m_date() const { return m_when; }
    void setM_date(std::optional<Date> date) { m_when = date; }
    int m_positionState() const { return m_state; }
    void setM_positionState(int state) { m_state = state; }

private:
    std::optional<std::string> m_path;
    std::string m_remark;
    int64_t m_size = 0;
    CLLocationCoordinate2D m_coord{0, 0};
    std::string m_addr;
    std::optional<Date> m_when;
    int m_state = kPositionNone;
};
