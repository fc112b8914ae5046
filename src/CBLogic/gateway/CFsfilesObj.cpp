/*
 * Converts the file-server file record two ways: to and from the wire, and to and from a
 * dictionary for the REST forms. readBody and writeBody share one field order, which must stay in
 * step. The dictionary pair is not a round trip. protocolObjToDictionary emits six keys.
 * dictionaryObjToProtocolObj reads seven keys, and any field it does not read keeps its default.
 */
#include "CFsfilesObj.h"

#include "ModelFields.h"

// The new record, backup list included, is assigned to output only after its last field has been
// read.
void CFsfilesObj::readBody(CProtocolStream& stream, std::shared_ptr<CFsfilesObj>& output) {
    auto file = std::make_shared<CFsfilesObj>();
    file->m_szFileid = stream.readString();
    file->m_szFilename = stream.readString();
    file->m_nLength = stream.readInt();
    file->m_szMD5 = stream.readString();
    file->m_szContenttype = stream.readString();
    file->m_uploadtime = stream.readDateTime();
    file->m_nEnterprisenumber = stream.readInt();
    file->m_szUrl = stream.readString();
    file->m_nChunktotal = stream.readInt();
    file->m_nChunksize = stream.readInt();
    file->m_szUploadchunks = stream.readString();
    file->m_szFileversion = stream.readString();
    CDataObj::readObjs(stream, file->m_backup);
    output = std::move(file);
}

void CFsfilesObj::writeBody(CProtocolStream& stream, const CFsfilesObj& input) {
    stream.writeString(input.m_szFileid);
    stream.writeString(input.m_szFilename);
    stream.writeInt(input.m_nLength);
    stream.writeString(input.m_szMD5);
    stream.writeString(input.m_szContenttype);
    stream.writeDateTime(input.m_uploadtime);
    stream.writeInt(input.m_nEnterprisenumber);
    stream.writeString(input.m_szUrl);
    stream.writeInt(input.m_nChunktotal);
    stream.writeInt(input.m_nChunksize);
    stream.writeString(input.m_szUploadchunks);
    stream.writeString(input.m_szFileversion);
    CDataObj::writeObjs(stream, input.m_backup);
}

// A null object yields an empty dictionary rather than a record of empty keys.
Dictionary CFsfilesObj::protocolObjToDictionary(const std::shared_ptr<CFsfilesObj>& object) {
    Dictionary dictionary;
    if (!object) return dictionary;
    dictionary.set("fileid", modelfields::textValue(object->m_szFileid));
    dictionary.set("md5", modelfields::textValue(object->m_szMD5));
    dictionary.set("filename", modelfields::textValue(object->m_szFilename));
    dictionary.set("length", Value(object->m_nLength));
    dictionary.set("contenttype", Value(""));
    dictionary.set("chunksize", Value(object->m_nChunksize));
    return dictionary;
}

// An absent key is not skipped: its setter runs with nilValue(), so what textFrom and intValue
// make of nil decides that field. Only a key present with a nil value leaves the default. For
// example, {"url": nil} leaves m_szUrl empty and runs every other setter on nilValue().
std::shared_ptr<CFsfilesObj> CFsfilesObj::dictionaryObjToProtocolObj(const Dictionary& dictionary) {
    auto file = std::make_shared<CFsfilesObj>();
    // A key that holds the null object leaves its field as it is.
    auto with = [&dictionary](const char* key, auto take) {
        const Value* value = dictionary.find(key);
        if (value && value->isNil()) return;
        take(value ? *value : nilValue());
    };
    with("fileid", [&](const Value& v) { file->m_szFileid = modelfields::textFrom(v); });
    with("filename", [&](const Value& v) { file->m_szFilename = modelfields::textFrom(v); });
    // The numeric fields take whatever intValue() makes of the key's value.
    with("length", [&](const Value& v) { file->m_nLength = v.intValue(); });
    with("chunktotal", [&](const Value& v) { file->m_nChunktotal = v.intValue(); });
    with("chunksize", [&](const Value& v) { file->m_nChunksize = v.intValue(); });
    with("uploadchunks",
         [&](const Value& v) { file->m_szUploadchunks = modelfields::textFrom(v); });
    with("url", [&](const Value& v) { file->m_szUrl = modelfields::textFrom(v); });
    return file;
}
