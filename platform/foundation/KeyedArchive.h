#pragma once
// Keyed archives: object graphs stored as binary property lists in the keyed-archiver
// layout, so that any plist tool can inspect them:
//
//   { "$version": 100000, "$archiver": "NSKeyedArchiver",
//     "$top": { "root": UID },
//     "$objects": [ "$null", ... ] }
//
// Every object, string, number and data value that is encoded as an object gets one entry
// in "$objects", referred to by UID (UID 0 is nil). An archived class instance is a
// dictionary of its keys plus "$class", the UID of { "$classname", "$classes" }. The
// platform's own containers use their standard forms: arrays {"NS.objects": [UIDs]},
// dictionaries {"NS.keys": [UIDs], "NS.objects": [UIDs]}, dates {"NS.time": seconds since
// 2001-01-01}; strings, numbers and data are plain plist values. One object encoded twice is
// stored once.
//
// Reading is defensive: a truncated, corrupt or foreign archive, a UID out of range, a cycle
// or a wrong structure gives nil, never a crash; an instance of an unregistered class reads
// as nil for that object only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Value.h"

class KeyedArchiver;
class KeyedUnarchiver;

// An object that can be stored in a keyed archive. The class name of className() names it
// in the archive and in the unarchiver's registry.
class Coding : public Object {
public:
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
    virtual void initWithCoder(KeyedUnarchiver& coder) = 0;
    // The names stored under "$classes": the class and its ancestors, most derived first.
    virtual std::vector<std::string> archiveClassNames() const { return {className(), "NSObject"}; }
};

class KeyedArchiver {
public:
    // Encoders for the object being archived (inside encodeWithCoder). A key is stored as
    // given; a key that begins with "$" is stored with one more "$" in front.
    void encodeObject(const Value& object, const std::string& key);
    void encodeInt32(int32_t value, const std::string& key);
    void encodeBool(bool value, const std::string& key);
    void encodeDouble(double value, const std::string& key);
    void encodeBytes(const uint8_t* bytes, size_t length, const std::string& key);

    // The archive of a root value: a Coding object, an array, a dictionary, a string, a
    // number, a date, data or nil. Objects that are not Coding objects are stored as nil.
    static Data archivedData(const Value& root);
    // Writes archivedData(root) to the file atomically.
    static bool archiveRootObject(const Value& root, const std::string& path);

    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;
    ~KeyedArchiver();

private:
    KeyedArchiver();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class KeyedUnarchiver {
public:
    // Decoders for the object being read (inside initWithCoder). A missing key or a value of
    // another kind gives nil, 0, false or empty data.
    Value decodeObject(const std::string& key);
    int32_t decodeInt32(const std::string& key);
    bool decodeBool(const std::string& key);
    double decodeDouble(const std::string& key);
    Data decodeBytes(const std::string& key);
    bool containsValue(const std::string& key) const;

    // Makes a class readable: instances stored under className are created with factory and
    // filled by their initWithCoder. Registering a name again replaces its factory.
    static void registerClass(std::string className,
                              std::function<std::shared_ptr<Coding>()> factory);

    // The root value of an archive; nil when the bytes are not a readable keyed archive.
    static Value unarchiveObjectWithData(const Data& data);
    // The root value of an archive file; nil when it is missing or not readable.
    static Value unarchiveObjectWithFile(const std::string& path);

    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;
    ~KeyedUnarchiver();

private:
    KeyedUnarchiver();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Registers T (default-constructible, derived from Coding) under a class name when a static
// instance is constructed:
//     static const CodingRegistration<CFoo> registerCFoo("CFoo");
// Put the registration in the .cpp file that defines T's methods, so the linker keeps it.
template <class T>
struct CodingRegistration {
    explicit CodingRegistration(std::string className) {
        KeyedUnarchiver::registerClass(
            std::move(className), [] { return std::shared_ptr<Coding>(std::make_shared<T>()); });
    }
};
