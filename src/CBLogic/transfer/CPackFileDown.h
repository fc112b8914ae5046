#pragma once
// The socket download counterpart of CPackFileUp. The gateway protocol has no file-server
// download exchange, so a download handed to it never starts: its operations do nothing and
// its delegate is never called. The delegate is kept weakly, as every delegate.

#include <cstdint>
#include <memory>

#include "CFsfilesObj.h"
#include "CManagerService.h"
#include "NSError.h"

class CPackFileDownDelegate {
public:
    virtual ~CPackFileDownDelegate() = default;
    // The download ended with the code and the error object (or none).
    virtual void FileDownloadError(int32_t code, const std::shared_ptr<NSError>& error) = 0;
    virtual void FileDownloadFinish() = 0;
    // The file's total length; the answer is the byte offset to continue from.
    virtual int64_t FileLength(int64_t length) = 0;
    // The next bytes of the file.
    virtual void FileDownloadPack(const Data& bytes) = 0;
};

class CPackFileDown : public CManagerService {
public:
    // 0: no connection is made.
    int32_t Connect() { return 0; }
    void Close() {}
    // Takes the description of the file to fetch (its id, version, name, enterprise).
    void Start(const std::shared_ptr<CFsfilesObj>& /*fsfile*/) {}
    void Cancel() {}

    std::shared_ptr<CPackFileDownDelegate> m_delegate() const { return _delegate.lock(); }
    void setM_delegate(std::weak_ptr<CPackFileDownDelegate> delegate) {
        _delegate = std::move(delegate);
    }

    // The file to fetch and whether a download runs: nothing sets them, since no download
    // ever starts.
    const std::shared_ptr<CFsfilesObj>& m_fsfile() const { return _fsfile; }
    bool m_bDownlaod() const { return _bDownlaod; }

private:
    std::shared_ptr<CFsfilesObj> _fsfile;
    bool _bDownlaod = false;
    std::weak_ptr<CPackFileDownDelegate> _delegate;
};
