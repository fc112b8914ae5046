#pragma once
// One position sample of the batch position report (write only).
//
// Request layout: int32 m_nLongitude; int32 m_nLatitude (millionths of a degree); int32
// m_nSource; date-time m_recordtime; int32 m_nUsernumber; int32 m_nEnterprisenumber;
// ObjectArray of CDictionaryObj m_arBackupfield. A list is an ObjectArray, a missing sample
// in it the missing-object envelope.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CGISDataObj : public Object {
public:
    CGISDataObj() = default;

    static void writeBody(CProtocolStream& stream, const CGISDataObj& input);
    static void writeObj(CProtocolStream& stream, const std::shared_ptr<CGISDataObj>& input) {
        CModelBaseObj::writeObj(stream, input.get(), &CGISDataObj::writeBody);
    }
    static void writeObjs(CProtocolStream& stream,
                          const std::optional<ObjectArray<CGISDataObj>>& input) {
        CModelBaseObj::writeObjs<CGISDataObj>(stream, input);
    }

    std::string className() const override { return "CGISDataObj"; }

    int32_t nLongitude() const { return m_nLongitude; }
    void setNLongitude(int32_t value) { m_nLongitude = value; }
    int32_t nLatitude() const { return m_nLatitude; }
    void setNLatitude(int32_t value) { m_nLatitude = value; }
    int32_t nSource() const { return m_nSource; }
    void setNSource(int32_t value) { m_nSource = value; }
    const std::optional<Date>& recordtime() const { return m_recordtime; }
    void setRecordtime(std::optional<Date> value) { m_recordtime = std::move(value); }
    int32_t nUsernumber() const { return m_nUsernumber; }
    void setNUsernumber(int32_t value) { m_nUsernumber = value; }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }

private:
    int32_t m_nLongitude = 0;
    int32_t m_nLatitude = 0;
    int32_t m_nSource = 0;
    std::optional<Date> m_recordtime;
    int32_t m_nUsernumber = 0;
    int32_t m_nEnterprisenumber = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
};
