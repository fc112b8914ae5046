/*
 * Parses an XML mapping text into a fresh SMapping. The root element's attributes give the name,
 * id and creator id, and the first form-mapping element gives the form and data-source ids. Each
 * mapping-key element and each key-mapping element becomes one entry in the mapping's two lists.
 */
#include "CParseXMP.h"

#include "RichTextXml.h"

using richtextxml::attribute;
using richtextxml::elementsAtPath;

bool CParseXMP::ParseXMP(std::string_view text) {
    // Each call starts over, so entries from an earlier call are not carried into the new mapping.
    m_mappingValue = std::make_shared<SMapping>();
    auto doc = richtextxml::read(text);
    if (!doc) return false;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    SMapping& mapping = *m_mappingValue;
    mapping.setSzName(attribute(root, "name"));
    mapping.setSzId(attribute(root, "id"));
    mapping.setSzCrteatorid(attribute(root, "crteatorid"));
    auto formMappings = elementsAtPath(root, "qzformmappings/qzformmapping");
    // Only the first form-mapping element supplies the form and data-source ids; any later ones
    // are not read for them.
    if (!formMappings.empty()) {
        mapping.setSzFormid(attribute(formMappings.front(), "formid"));
        mapping.setSzDatasourceid(attribute(formMappings.front(), "datasourceid"));
    }
    for (const xmlNode* element :
         elementsAtPath(root, "qzformmappings/qzformmapping/qzmappingkeys/qzmappingkey")) {
        auto key = std::make_shared<SMappingKey>();
        key->setSzSourcekey(attribute(element, "sourcekey"));
        key->setSzDesckey(attribute(element, "desckey"));
        key->setSzMappingtype(attribute(element, "mappingtype"));
        mapping.arMappingkeys().push_back(std::move(key));
    }
    for (const xmlNode* element : elementsAtPath(root, "keymappings/keymapping")) {
        auto key = std::make_shared<SKeyMappings>();
        key->setSzSourcekey(attribute(element, "sourcekey"));
        key->setSzDesckey(attribute(element, "desckey"));
        mapping.arKeymappings().push_back(std::move(key));
    }
    return true;
}
