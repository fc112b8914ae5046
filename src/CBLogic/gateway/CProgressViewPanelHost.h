#pragma once

// What every screen offers the managers it is delegate of: its progress panel
// (CBusinessDataRequestManagerDelegate answers the managers' progress hooks with it).
class CProgressViewPanelHost {
public:
    virtual ~CProgressViewPanelHost() = default;
    // Shows (or holds once more) the panel with its default text.
    virtual void beginProgressViewPanel() = 0;
    // Drops one hold of the panel.
    virtual void endProgressViewPanel() = 0;
    // How long the panel stays after its last hold is dropped; only stored.
    virtual void setProgressViewPanelReleaseDelayTime(double seconds) = 0;
};
