#pragma once
// The photo a delivered record names: without the multi-user gateway the picture goes up whole
// by packages under the name the record gives it, and the demo enterprise holds its bytes.
#include <gtest/gtest.h>

#include <string>

#include "DemoEnterprise.h"

inline void expectPhotoDelivered(const demo::Server& server, const std::string& value) {
    const std::string scheme = "img://";
    ASSERT_EQ(value.rfind(scheme, 0), 0u) << value;
    EXPECT_FALSE(server.packagedFile(value.substr(scheme.size())).empty()) << value;
}
