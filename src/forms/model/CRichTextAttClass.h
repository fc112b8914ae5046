#pragma once
// What every attribute class of the form controls shares: the class operations macro and the
// small collection types of their fields.

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A dictionary from number to number, in insertion order.
using RTNumberMap = std::vector<std::pair<int, int>>;
using RTTextList = std::vector<std::string>;

// Declares the class operations every attribute class has.
#define OBRIN_RT_ATT_CLASS(Class)                               \
    std::shared_ptr<CRichTextCtrlAtt> create() const override { \
        return std::make_shared<Class>();                       \
    }                                                           \
    std::string className() const override {                    \
        return #Class;                                          \
    }
