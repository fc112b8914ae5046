/*
 * Builds a parameter with a fresh, empty CQueueDictionary and a reset GUID.
 */
#include "CSwitchViewParam.h"

CSwitchViewParam::CSwitchViewParam() : m_qdParam(std::make_shared<CQueueDictionary>()) {
    CGUID::resetGUID(&m_guid);
}
