// Splitting a text into composed character sequences: a letter with its combining marks, an
// emoji with its modifier, a flag, a joined family each count as one character.

#include <gtest/gtest.h>

#include "Text.h"

namespace {

TEST(ComposedCharacters, EachSequenceIsOneCharacter) {
    struct Case {
        const char* text;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"", {}},
        {"ab", {"a", "b"}},
        {"林晓", {"林", "晓"}},
        {"e\u0301x", {"e\u0301", "x"}},
        {"\U0001F44D\U0001F3FD!", {"\U0001F44D\U0001F3FD", "!"}},
        {"\U0001F1E8\U0001F1F3", {"\U0001F1E8\U0001F1F3"}},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467",
         {"\U0001F468\u200D\U0001F469\u200D\U0001F467"}},
        {"\r\n", {"\r\n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::composedCharacterSequences(c.text), c.parts) << c.text;
}

}  // namespace
