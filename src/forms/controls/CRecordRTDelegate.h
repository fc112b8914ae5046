#pragma once
// What a voice record control tells its event delegate (the form screen) around the
// conversion of a recording to AMR: the screen shows its wait panel and blocks input
// meanwhile. Both are sent from a background queue.

#include "OptionalMethods.h"

enum class CRecordRTDelegateOp { BeginProcessingRecording, EndProcessingRecording };

class CRecordRTDelegate : public OptionalMethods<CRecordRTDelegateOp> {
public:
    virtual void BeginProcessingRecording() {}
    virtual void EndProcessingRecording() {}
};
