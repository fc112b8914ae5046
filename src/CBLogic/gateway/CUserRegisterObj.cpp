/*
 * Builds the self-registration request by placing the form's few fields into the server's full
 * user-record layout. Every slot the form does not collect is padded with a zero, an empty string
 * or the current time. A separate, shorter reader fills the same fields back from a stream.
 */
#include "CUserRegisterObj.h"

#include "CGUID.h"
#include "Clock.h"

CUserRegisterObj::CUserRegisterObj()
    : m_userName(""),
      m_mobile(""),
      m_idCardNo(""),
      m_postcode(""),
      m_companey(""),
      m_position(""),
      m_remark("") {}

void CUserRegisterObj::readBody(CProtocolStream& stream,
                                std::shared_ptr<CUserRegisterObj>& output) {
    // All eleven fields are read in turn into a fresh record, and output receives it only after
    // the last read.
    auto record = std::make_shared<CUserRegisterObj>();
    record->m_userName = stream.readString();
    record->m_mobile = stream.readString();
    record->m_idCardNo = stream.readString();
    record->m_gender = stream.readInt();
    record->m_countryId = stream.readInt();
    record->m_provinceId = stream.readInt();
    record->m_cityId = stream.readInt();
    record->m_postcode = stream.readString();
    record->m_companey = stream.readString();
    record->m_position = stream.readString();
    record->m_remark = stream.readString();
    output = std::move(record);
}

void CUserRegisterObj::writeBody(CProtocolStream& stream, const CUserRegisterObj& input) {
    // The clock is read once, so both date-time slots in the record carry the same moment.
    const Date now{Clock::now()};
    const std::string_view empty;
    // A fresh id is produced on every call, so writing the same object twice sends two different
    // ids.
    stream.writeGUID(CGUID::GUIDBytes());
    stream.writeInt(0);
    stream.writeString(input.m_userName);
    stream.writeInt(0);
    stream.writeString(input.m_idCardNo);
    stream.writeInt(input.m_gender);
    stream.writeDateTime(now);
    stream.writeString(empty);  // MSN
    stream.writeString(empty);  // QQ
    stream.writeInt(input.m_countryId);
    stream.writeInt(input.m_provinceId);
    stream.writeInt(input.m_cityId);
    stream.writeString(empty);  // address
    stream.writeString(input.m_postcode);
    stream.writeString(empty);  // mail
    stream.writeString(input.m_mobile);
    stream.writeString(empty);  // landline
    stream.writeString(input.m_companey);
    // Four empty strings take up the slots between the company and the recommending user.
    for (int i = 0; i < 4; ++i) stream.writeString(empty);  // signature, picture, interests
    stream.writeInt(0);                                     // recommending user
    stream.writeDateTime(now);                              // registration time
    stream.writeString(input.m_position);
    stream.writeString(empty);  // working company
    stream.writeString(input.m_remark);
    // Four zero integers sit between the remark and the back-up list, so the list starts where the
    // server expects it.
    for (int i = 0; i < 4; ++i) stream.writeInt(0);
    CDictionaryObj::writeObjs(stream, input.m_backupFields);
}
