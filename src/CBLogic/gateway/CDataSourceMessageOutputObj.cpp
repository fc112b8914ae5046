/*
 * Builds query results either from a wire body or from a dictionary. Both ways create a fresh
 * object and fill only the row list, so the back-up fields stay unset.
 */
#include "CDataSourceMessageOutputObj.h"

#include "ModelFields.h"

std::shared_ptr<CDataSourceMessageOutputObj> CDataSourceMessageOutputObj::initWithArray() {
    auto output = std::make_shared<CDataSourceMessageOutputObj>();
    output->m_arOutput.emplace();
    return output;
}

void CDataSourceMessageOutputObj::readBody(CProtocolStream& stream,
                                           std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    // The rows are read into a new object and handed to `output` only at the end, so `output` is
    // replaced only after the whole body has been read.
    auto result = std::make_shared<CDataSourceMessageOutputObj>();
    // The leading string is read and dropped.
    modelfields::skipString(stream);
    CRowObj::readObjs(stream, result->m_arOutput);
    output = std::move(result);
}

std::shared_ptr<CDataSourceMessageOutputObj>
CDataSourceMessageOutputObj::dictionaryObjToProtocolObj(const Dictionary& dictionary) {
    auto result = std::make_shared<CDataSourceMessageOutputObj>();
    // The rows come only from "Values"; the CRowObj helper decides what a missing or non-list
    // value gives.
    result->m_arOutput = CRowObj::dictionaryObjArrayToProtocolObjArray(dictionary["Values"]);
    return result;
}

std::optional<ObjectArray<CDataSourceMessageOutputObj>>
CDataSourceMessageOutputObj::dictionaryObjArrayToProtocolObjArray(const Value& dictionaries) {
    return modelfields::dictionaryObjArrayToProtocolObjArray<CDataSourceMessageOutputObj>(
        dictionaries);
}
