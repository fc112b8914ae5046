#pragma once
// What the gateway service asks of an item of the send queue while it uploads: the progress
// of the upload. The send queue's items implement it; the service does not wait for them.

#include <cstdint>

class CGWService;

class CSendItem {
public:
    virtual ~CSendItem();

    // The number of bytes the upload will send, told once before the first slice.
    virtual void GWServiceWillSendTotalBytes(CGWService* service, uint32_t count) = 0;
    // The bytes of one slice that went out.
    virtual void GWServiceHadSendBytes(CGWService* service, uint32_t count) = 0;
};
