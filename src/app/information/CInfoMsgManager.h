#pragma once
// The information centre's message manager; one per process. The main frame releases it at
// logout.

class CInfoMsgManager {
public:
    static void releaseInfoMsgManager();
};
