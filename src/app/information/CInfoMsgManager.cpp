#include "CInfoMsgManager.h"

#include "CNeighbourServices.h"

void CInfoMsgManager::releaseInfoMsgManager() {
    if (auto information = CInformationServices::shared()) information->releaseInfoMsgManager();
}
