#pragma once
// Plain fields of the form model: a getter of the field's own name (const and mutable, so that
// lists can be filled in place), a setter, and the stored member `<name>Value`. The macro
// leaves the class in its public section.

#include <utility>

#define OBRIN_RT_FIELD(Type, name, setter, ...) \
public:                                         \
    const Type& name() const {                  \
        return name##Value;                     \
    }                                           \
    Type& name() {                              \
        return name##Value;                     \
    }                                           \
    void setter(Type value) {                   \
        name##Value = std::move(value);         \
    }                                           \
                                                \
private:                                        \
    Type name##Value{__VA_ARGS__};              \
                                                \
public:
