/*
 * Reads a comment body into a fresh record in wire order, handing it to output only after every
 * field, back-up object included, is read.
 */
#include "CInfoNotiCommentObj.h"

void CInfoNotiCommentObj::readBody(CProtocolStream& stream,
                                   std::shared_ptr<CInfoNotiCommentObj>& output) {
    auto record = std::make_shared<CInfoNotiCommentObj>();
    record->m_commentid = stream.readGUID();
    record->m_szContent = stream.readString();
    record->m_szCommenter = stream.readString();
    record->m_commentdate = stream.readDateTime();
    CDataObj::readObj(stream, record->m_backup);
    output = std::move(record);
}
