#pragma once
// Property lists: the stored form of every configuration file. Written as XML, read as XML
// or binary. Values: strings, integers (64-bit), reals, booleans, dates, data, arrays and
// dictionaries (in insertion order).
//
// Every read and write of one file goes through one lock per file (keyed by its canonical
// path), so writers of one file never interleave and readers in this process never see a
// half-written file. Several threads that change keys of one file use updateDictionary,
// which holds that lock across the read, the change and the write, so no key is lost.

#include <functional>
#include <optional>
#include <string>

#include "Value.h"

class PropertyList {
public:
    // The value of XML or binary plist bytes; nil when they are not a well-formed plist.
    static Value parse(const Data& data);
    // The value as an XML plist; empty when it holds nil or an object anywhere.
    static Data toXML(const Value& value);

    // The dictionary stored in a plist file; nothing when the file is missing, is not a
    // plist, or its top level is not a dictionary.
    static std::optional<Dictionary> readDictionary(const std::string& path);
    // Writes the dictionary as an XML plist, atomically (temporary file plus rename) or in
    // place. False when the dictionary holds a value without plist form or the write fails.
    static bool writeDictionary(const Dictionary& dictionary, const std::string& path,
                                bool atomically);
    // Reads the dictionary (empty when the file is missing or unreadable), lets `change`
    // modify it and writes it back atomically, all under the file's lock. `change` may read
    // or write the same file again on this thread; it must not wait for another thread that
    // uses this file.
    static bool updateDictionary(const std::string& path,
                                 const std::function<void(Dictionary&)>& change);
};
