/*
 * Tests a list of key/value pairs kept side by side. Additions keep their order, and a removal
 * shifts later pairs down together. Every index outside 0..size-1 throws RangeError and leaves
 * both the list and the output values untouched. A missing key or value is refused with
 * invalid_argument.
 */
#include "CDoubleArray.h"

#include <gtest/gtest.h>

TEST(CDoubleArrayTest, PairsStayTogether) {
    // The argument is a capacity, not a size: the array starts empty, and a negative value also
    // gives an empty array.
    CDoubleArray array(4);
    EXPECT_EQ(array.Size(), 0);
    array.Add("a", 1);
    array.Add("b", 2);
    array.Add("c", 3);
    ASSERT_EQ(array.Size(), 3);

    auto pair = array.GetAtRef(1);
    EXPECT_EQ(pair->m_key, Value("b"));
    EXPECT_EQ(pair->m_value, Value(2));

    // Removing index 1 shifts "c"/3 down into index 1, so each key stays with its value.
    array.RemoveAt(1);
    Value key, value;
    array.GetAt(1, key, value);
    EXPECT_EQ(key, Value("c"));
    EXPECT_EQ(value, Value(3));
    array.GetValue(0, value);
    EXPECT_EQ(value, Value(1));

    array.RemoveAll();
    EXPECT_EQ(array.Size(), 0);
}

TEST(CDoubleArrayTest, IndexesOutsideAreRefusedAndChangeNothing) {
    CDoubleArray array;
    array.Add("a", 1);
    array.Add("b", 2);
    for (int32_t index : {-1, 2, 100, INT32_MIN}) {
        SCOPED_TRACE(index);
        Value key("kept"), value("kept");
        EXPECT_THROW(array.RemoveAt(index), RangeError);
        EXPECT_THROW(array.GetAtRef(index), RangeError);
        EXPECT_THROW(array.GetAt(index, key, value), RangeError);
        EXPECT_THROW(array.GetValue(index, value), RangeError);
        EXPECT_EQ(key, Value("kept"));
        EXPECT_EQ(value, Value("kept"));
        EXPECT_EQ(array.Size(), 2);
    }
}

TEST(CDoubleArrayTest, MissingKeyOrValueIsRefused) {
    CDoubleArray array;
    EXPECT_THROW(array.Add(Value(), 1), std::invalid_argument);
    EXPECT_THROW(array.Add("a", Value()), std::invalid_argument);
    EXPECT_EQ(array.Size(), 0);
    CDoubleArray negative(-5);
    EXPECT_EQ(negative.Size(), 0);
}
