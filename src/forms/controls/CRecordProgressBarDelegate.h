#pragma once
// Told where the user let go of a record progress bar.

class CRecordProgressBar;

class CRecordProgressBarDelegate {
public:
    virtual ~CRecordProgressBarDelegate() = default;
    virtual void recordProgressBar(CRecordProgressBar& bar, float rate) = 0;
};
