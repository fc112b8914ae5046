#include "CProtocolTransformType.h"

uint32_t CProtocolTransformType::getTransformType(int16_t /*commandId*/) {
    return kSocketStream;
}
