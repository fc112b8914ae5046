#pragma once
// Queue stores as a machine may hold them: a table page damaged in one of three ways, a
// store under another key, and a damaged store whose set-aside name is taken. Shared by the
// send queue's tests and the login's.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "CSQLiteHelper.h"
#include "CSendQueueManager.h"
#include "Clock.h"
#include "FileManager.h"
#include "Value.h"

namespace sqtest {

// Ways to damage the queue store's table page, for the tests of a store set aside. The page
// is the table's only one (page 2 of 4096 bytes: its header at 4096, its two cell pointers at
// 4104).
enum class PageDamage {
    // 64 bytes of 0xFF from 4104: both pointers lead past the page, and what the rows read
    // as then depends on the memory beyond the page (rows of NULLs, or a malformed image).
    Garbage,
    // The pointers lead to cells whose records have no columns: two rows, every column NULL.
    RowsWithoutColumns,
    // The pointers lead to cells whose record header is longer than the record: malformed.
    HeaderPastRecord,
};

inline constexpr size_t kPage2 = 4096;

inline void damageTablePage(const std::string& path, PageDamage damage) {
    std::ifstream in(path, std::ios::binary);
    Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_GE(bytes.size(), 2 * kPage2);
    ASSERT_EQ(bytes[16] * 256 + bytes[17], 4096) << "page size";
    ASSERT_EQ(bytes[kPage2], 0x0D) << "a table leaf page";
    ASSERT_EQ(bytes[kPage2 + 3] * 256 + bytes[kPage2 + 4], 2) << "two rows";
    ASSERT_GT(bytes[kPage2 + 5] * 256 + bytes[kPage2 + 6], 0xA0) << "room below the rows";
    auto put = [&](size_t at, std::initializer_list<uint8_t> values) {
        for (uint8_t v : values) bytes[at++] = v;
    };
    switch (damage) {
        case PageDamage::Garbage:
            std::fill(bytes.begin() + 4104, bytes.begin() + 4104 + 64, 0xFF);
            break;
        case PageDamage::RowsWithoutColumns:
            // Payload 14, rowid 1 (2), a header of 14 bytes: 13 columns of type NULL.
            put(kPage2 + 8, {0x00, 0x64, 0x00, 0x80});
            put(kPage2 + 0x64, {14, 1, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            put(kPage2 + 0x80, {14, 2, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            break;
        case PageDamage::HeaderPastRecord:
            put(kPage2 + 8, {0x00, 0x64, 0x00, 0x68});
            put(kPage2 + 0x64, {2, 1, 5, 0});  // payload 2, header said to be 5 bytes
            put(kPage2 + 0x68, {2, 2, 5, 0});
            break;
    }
    ASSERT_TRUE(FileManager::writeFile(bytes, path, true));
}

// Removes a store with its journal files.
inline void removeStore(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        FileManager::removeItem(path + suffix);
}

// The whole file's bytes (empty when it cannot be read).
inline Data fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Re-encrypts the plain store at path under the key, rows and all, as a store written under
// another key reads to a client that opens it without that key.
inline void encryptStore(const std::string& path, const std::string& key) {
    const std::string encrypted = path + ".encrypting";
    FileManager::removeItem(encrypted);
    {
        CSQLiteHelper db;
        // Create: the attached file is opened with the main one's flags.
        ASSERT_EQ(db.openTable(path, kSQLiteOpenReadWriteCreate), kSQLiteOK);
        ASSERT_EQ(
            db.immediateExecSQL("attach database '" + encrypted + "' as other key '" + key + "'"),
            kSQLiteDone);
        ASSERT_EQ(db.immediateExecSQL("select sqlcipher_export('other')"), kSQLiteRow);
        ASSERT_EQ(db.immediateExecSQL("detach database other"), kSQLiteDone);
    }
    removeStore(path);
    ASSERT_TRUE(FileManager::moveItem(encrypted, path));
    CSQLiteHelper plain;
    ASSERT_EQ(plain.openTable(path, kSQLiteOpenReadOnly), kSQLiteOK);
    ASSERT_EQ(plain.prepareExecSQL("select count(*) from sqlite_master"), 26) << "not a database";
}

// While it lives, the name the damaged store at `path` is to be set aside under is taken, just
// before the move, by a folder that is not empty, as another program might take it: the
// rename fails, even for the super-user. One at a time.
class SetAsideNameTaken {
public:
    explicit SetAsideNameTaken(std::string path) {
        storePath() = std::move(path);
        CSendQueueManager::setDurabilityHook(&take);
    }
    ~SetAsideNameTaken() {
        CSendQueueManager::setDurabilityHook(nullptr);
        storePath().clear();
    }
    SetAsideNameTaken(const SetAsideNameTaken&) = delete;
    SetAsideNameTaken& operator=(const SetAsideNameTaken&) = delete;

private:
    static std::string& storePath() {
        static std::string path;
        return path;
    }
    static void take(CSendQueuePoint point) {
        if (point != CSendQueuePoint::StoreSettingAside) return;
        const std::string taken = CSendQueueManager::setAsideName(storePath(), Clock::now());
        FileManager::createDirectory(taken, true);
        FileManager::writeFile(Data{1, 2, 3}, taken + "/kept", true);
    }
};

}  // namespace sqtest
