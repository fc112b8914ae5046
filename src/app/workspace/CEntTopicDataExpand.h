#pragma once
// The expander of an enterprise's topic packages. The main frame drops it at logout; until
// the expander is built there is nothing to drop.

class CEntTopicDataExpand {
public:
    static void ReleaseEntTopicDataExpand();
};
