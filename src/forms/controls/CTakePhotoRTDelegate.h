#pragma once
// What a take-photo control tells the container it sits in (its inner delegate, a fold-list
// section for one) when its value changed; and the result delegate kept for its owners.

#include <string>

#include "OptionalMethods.h"

class CTakePhotoRT;

enum class CTakePhotoRTDelegateOp { TextChanged };

class CTakePhotoRTDelegate : public OptionalMethods<CTakePhotoRTDelegateOp> {
public:
    virtual void takePhotoRT(CTakePhotoRT& /*ctrl*/, const std::string& /*textChanged*/) {}
};

class CTakePhotoRTResDelegate {
public:
    virtual ~CTakePhotoRTResDelegate() = default;
};
