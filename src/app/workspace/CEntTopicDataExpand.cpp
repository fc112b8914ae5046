#include "CEntTopicDataExpand.h"

#include "CNeighbourServices.h"

void CEntTopicDataExpand::ReleaseEntTopicDataExpand() {
    if (auto workspace = CWorkspaceServices::shared()) workspace->releaseEntTopicDataExpand();
}
