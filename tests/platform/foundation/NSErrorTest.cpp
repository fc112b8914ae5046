/*
 * Checks NSError's fields, its default and custom descriptions, and how an error behaves inside a
 * Value: equality by domain, code and description, typed access through objectAs, and a null error
 * becoming nil.
 */
#include <gtest/gtest.h>

#include "NSError.h"

TEST(NSError, FieldsAndDescriptions) {
    const auto plain = NSError::errorWithDomain("CBLogic", 20001);
    EXPECT_EQ(plain->domain(), "CBLogic");
    EXPECT_EQ(plain->code(), 20001);
    EXPECT_TRUE(plain->userInfo().empty());
    // With no description in userInfo, the message is built from the domain and code, with a
    // typographic apostrophe (U+2019).
    EXPECT_EQ(plain->localizedDescription(),
              "The operation couldn\u2019t be completed. (CBLogic error 20001.)");

    const auto described = NSError::errorWithDescription("CBLogic", -25013, "会话已过期");
    EXPECT_EQ(described->localizedDescription(), "会话已过期");
    // description() quotes the localized text after the domain and code.
    EXPECT_EQ(described->description(), "Error Domain=CBLogic Code=-25013 \"会话已过期\"");

    // A description that is not a text falls back to the default message.
    const auto odd = NSError::errorWithDomain("d", 1, Dictionary{{NSLocalizedDescriptionKey, 5}});
    EXPECT_EQ(odd->localizedDescription(),
              "The operation couldn\u2019t be completed. (d error 1.)");
}

TEST(NSError, InsideValuesAndEquality) {
    const auto a = NSError::errorWithDescription("d", 1, "x");
    const auto b = NSError::errorWithDescription("d", 1, "x");
    const auto c = NSError::errorWithDescription("d", 2, "x");
    // Two separate error objects compare equal as Values when domain, code and description match;
    // only the code tells a from c.
    EXPECT_EQ(Value(a), Value(b));
    EXPECT_NE(Value(a), Value(c));

    const Value held = a;
    EXPECT_TRUE(held.isObject());
    ASSERT_TRUE(held.objectAs<NSError>());
    EXPECT_EQ(held.objectAs<NSError>()->code(), 1);
    EXPECT_EQ(held.object()->className(), "NSError");

    std::shared_ptr<NSError> none;
    // An empty shared_ptr becomes nil, not an object Value.
    EXPECT_TRUE(Value(none).isNil());  // no error is nil

    const auto wrapped = NSError::errorWithDomain(
        "outer", 3, Dictionary{{NSUnderlyingErrorKey, a}, {NSLocalizedDescriptionKey, "outer"}});
    // The nested error keeps its identity: objectAs returns the same pointer as a.
    EXPECT_EQ(wrapped->userInfo()[NSUnderlyingErrorKey].objectAs<NSError>(), a);
}
