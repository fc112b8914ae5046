#pragma once
// The information centre's local database. The main frame closes its shared connection at
// logout; until the store is built there is no connection to close.

class CInfoLocalDataManager {
public:
    static void releaseSqlHelper();
};
