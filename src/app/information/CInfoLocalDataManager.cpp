#include "CInfoLocalDataManager.h"

void CInfoLocalDataManager::releaseSqlHelper() {}
