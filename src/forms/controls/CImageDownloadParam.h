#pragma once
// The load state of one picture of an image control: status 0 and 1 loading, 2 failed,
// 3 available, and the rate loaded.

#include <memory>

class CImageDownloadParam {
public:
    static constexpr int kLoading = 1;
    static constexpr int kFailed = 2;
    static constexpr int kAvailable = 3;

    static std::shared_ptr<CImageDownloadParam> parmWithStatus(int status, float rate) {
        auto param = std::make_shared<CImageDownloadParam>();
        param->status = status;
        param->rate = rate;
        return param;
    }

    float rate = 0;
    int status = 0;
};
