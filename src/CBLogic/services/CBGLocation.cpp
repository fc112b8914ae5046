#include "CBGLocation.h"

void CBGLocation::reciveMessage(const std::shared_ptr<CMessageInstanceObj>& /*message*/) {}
