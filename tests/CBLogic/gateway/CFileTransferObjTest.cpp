// The file-transfer and position objects: packages, file-server files and chunks, attached
// files and position samples.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CFilePackageObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CGISDataObj.h"
#include "CUploadFileObj.h"
#include "FileManager.h"
#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// The body of a CDataObj with a key and a value.
HexBody dataItemBody(std::string_view key, std::string_view value) {
    // HexBody chains typed writers in field order: key, value, empty data, empty string, then the
    // missing list.
    HexBody body;
    body.str(key).str(value).data(Data{}).str("").missingList();
    return body;
}

HexBody fsfilesBody() {
    // Holds one value per field in wire order, with a one-item back-up list at the end. The date
    // is written in milliseconds: 1373000000000 ms reads back as Date{1373000000} seconds in
    // WireBothWays.
    HexBody body;
    body.str("F-1")
        .str("photo.jpg")
        .i32(2048)
        .str("0CC175B9C0F1B6A831C399E269772661")
        .str("image/jpeg")
        .date(1373000000000)
        .i32(10001)
        .str("http://fs/F-1")
        .i32(2)
        .i32(1024)
        .str("0-1023")
        .str("1")
        .i32(1)
        .envelope(dataItemBody("biztype", "0"));
    return body;
}

// withBackup puts either a nested data item or the missing-object envelope in the last field, so
// both states of backup() are covered. The guid is written from seed 0xC0 and checked with
// guidFrom(0xC0).
HexBody fschunksBody(bool withBackup) {
    HexBody body;
    body.guid(0xC0)
        .str("F-1")
        .str("photo.jpg")
        .i32(1)
        .str("1024-2047")
        .data(Data{0xDE, 0xAD})
        .date(1373000000000);
    if (withBackup)
        body.envelope(dataItemBody("k", "v"));
    else
        body.missingObject();
    return body;
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    // The test paths nest several directories inside a fresh temporary directory, so the parents
    // must exist before the file is opened.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string lastComponent(const std::string& path) {
    // Used to get the container's directory name from the full home path.
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// The content field is a count and then the bytes. A null pointer gives a zero count with the
// missing marker, and length 0 gives the empty marker. A negative length writes that count as
// given, with the empty marker and no bytes.
TEST(CFilePackageObjTest, ContentAsAValueList) {
    const uint8_t content[3] = {0x0A, 0x0B, 0x0C};
    struct Case {
        const char* name;
        const uint8_t* bytes;
        int32_t length;
        const char* contentHex;
    } cases[] = {
        {"three bytes", content, 3, "03 00 00 00 0A 0B 0C"},
        {"no content", nullptr, 3, "00 00 00 00 00"},
        {"length 0", content, 0, "00 00 00 00 01"},
        {"negative length", content, -2, "FE FF FF FF 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto package = std::make_shared<CFilePackageObj>();
        package->setNFilelength(10);
        package->setNPackagenum(4);
        package->setNPackageid(2);
        package->setNPackagelength(3);
        package->setBtPackagecontent(c.bytes);
        package->setNPackagecontentLength(c.length);
        // Four int32 fields, then the case's content bytes spliced in raw, then the missing
        // back-up list.
        HexBody body;
        body.i32(10).i32(4).i32(2).i32(3).raw(c.contentHex).missingList();
        EXPECT_EQ(envelopeHex(package), body.enveloped());
    }
    // A null package writes only the missing envelope.
    EXPECT_EQ(envelopeHex(std::shared_ptr<CFilePackageObj>()), "00 00 00 00 00");
}

TEST(CFsfilesObjTest, WireBothWays) {
    const std::string golden = fsfilesBody().enveloped();
    auto file = readEnvelope<CFsfilesObj>(golden);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->szFileid(), "F-1");
    EXPECT_EQ(file->szFilename(), "photo.jpg");
    EXPECT_EQ(file->nLength(), 2048);
    EXPECT_EQ(file->szMD5(), "0CC175B9C0F1B6A831C399E269772661");
    EXPECT_EQ(file->szContenttype(), "image/jpeg");
    EXPECT_EQ(file->uploadtime(), (Date{1373000000}));
    EXPECT_EQ(file->nEnterprisenumber(), 10001);
    EXPECT_EQ(file->szUrl(), "http://fs/F-1");
    EXPECT_EQ(file->nChunktotal(), 2);
    EXPECT_EQ(file->nChunksize(), 1024);
    EXPECT_EQ(file->szUploadchunks(), "0-1023");
    EXPECT_EQ(file->szFileversion(), "1");
    ASSERT_TRUE(file->backup());
    EXPECT_EQ((*file->backup())[0]->itemkey(), "biztype");
    // Writing the object read from golden must reproduce golden byte for byte.
    EXPECT_EQ(envelopeHex(file), golden) << "wire -> object -> wire";
}

TEST(CFsfilesObjTest, DictionaryForms) {
    auto file = readEnvelope<CFsfilesObj>(fsfilesBody().enveloped());
    ASSERT_TRUE(file);
    Dictionary dictionary = CFsfilesObj::protocolObjToDictionary(file);
    // Only these six keys come out, and the order is pinned.
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string>{"fileid", "md5", "filename", "length",
                                                           "contenttype", "chunksize"}));
    EXPECT_EQ(dictionary["fileid"], Value("F-1"));
    EXPECT_EQ(dictionary["md5"], Value("0CC175B9C0F1B6A831C399E269772661"));
    EXPECT_EQ(dictionary["length"], Value(2048));
    EXPECT_EQ(dictionary["contenttype"], Value("")) << "always empty";
    EXPECT_EQ(dictionary["chunksize"], Value(1024));
    // A null object gives an empty dictionary.
    EXPECT_TRUE(CFsfilesObj::protocolObjToDictionary(nullptr).empty());

    auto back = CFsfilesObj::dictionaryObjToProtocolObj(Dictionary{
        {"fileid", Value("F-2")},
        {"filename", Value("a.amr")},
        {"length", Value("4096")},
        {"chunktotal", Value(4)},
        {"chunksize", Value(1024.0)},
        {"uploadchunks", Value("0-1023,1024-2047")},
        {"url", Value()},
    });
    EXPECT_EQ(back->szFileid(), "F-2");
    EXPECT_EQ(back->szFilename(), "a.amr");
    EXPECT_EQ(back->nLength(), 4096);
    EXPECT_EQ(back->nChunktotal(), 4);
    EXPECT_EQ(back->nChunksize(), 1024);
    EXPECT_EQ(back->szUploadchunks(), "0-1023,1024-2047");
    EXPECT_FALSE(back->szUrl()) << "the null object leaves the URL unset";
    EXPECT_FALSE(back->szMD5()) << "not read from dictionaries";
}

TEST(CFschunksObjTest, WireBothWays) {
    for (bool withBackup : {true, false}) {
        SCOPED_TRACE(withBackup ? "with a back-up item" : "without one");
        const std::string golden = fschunksBody(withBackup).enveloped();
        auto chunk = readEnvelope<CFschunksObj>(golden);
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->chunkid(), guidFrom(0xC0));
        EXPECT_EQ(chunk->szFileid(), "F-1");
        EXPECT_EQ(chunk->nChunknum(), 1);
        EXPECT_EQ(chunk->szChunkrange(), "1024-2047");
        EXPECT_EQ(chunk->data(), (Data{0xDE, 0xAD}));
        EXPECT_EQ(chunk->uploadtime(), (Date{1373000000}));
        // backup() is null exactly when the missing envelope was written.
        EXPECT_EQ(chunk->backup() != nullptr, withBackup);
        EXPECT_EQ(envelopeHex(chunk), golden);
    }
}

TEST(CUploadFileObjTest, KeyedArchive) {
    auto file = std::make_shared<CUploadFileObj>();
    file->setSzFilename("photo.jpg");
    file->setNFiletype(1);
    file->setFormid(guidFrom(0xD0));
    file->setSzFullpath("/var/x/Documents/photo.jpg");
    file->setBuffer(Data{1, 2, 3});
    Data archive;
    // The pointer receives the archive bytes so that the stored keys can be checked.
    auto back = archiveRoundTrip(file, &archive);
    ASSERT_TRUE(back);
    EXPECT_EQ(rootKeys(archive),
              (std::vector<std::string>{"formid", "filetype", "filename", "fullpath"}));
    EXPECT_EQ(back->formid(), guidFrom(0xD0));
    EXPECT_EQ(back->nFiletype(), 1);
    EXPECT_EQ(back->szFilename(), "photo.jpg");
    EXPECT_EQ(back->szFullpath(), "/var/x/Documents/photo.jpg");
    // Even after setBuffer, re-archiving the restored object matches the first archive.
    EXPECT_EQ(KeyedArchiver::archivedData(Value(back)), archive) << "contents not archived";
}

TEST(CUploadFileObjTest, RepairedPaths) {
    // In the cases that give a path, a directory sits between "Applications" and the first
    // "/Documents". That directory is swapped for the last component of home, and the rest is
    // kept. So "/h/NEW/" gives "NEW", and a later "/Documents" stays as it was. Every other case,
    // including the empty path, gives nullopt.
    struct Case {
        const char* path;
        const char* home;
        std::optional<std::string> repaired;
    } cases[] = {
        {"/var/mobile/Applications/OLD-1/Documents/a.jpg", "/var/mobile/Applications/NEW-2",
         "/var/mobile/Applications/NEW-2/Documents/a.jpg"},
        {"/var/mobile/Applications/OLD-1/Documents/x/Documents/a.jpg", "/h/NEW/",
         "/var/mobile/Applications/NEW/Documents/x/Documents/a.jpg"},
        {"/var/mobile/Applications/OLD-1/Library/a.jpg", "/h/NEW", std::nullopt},
        {"/var/Documents/a.jpg", "/h/NEW", std::nullopt},
        // "/Documents" before the container name: nothing to replace, no failure.
        {"/var/Documents/Applications/OLD/a.jpg", "/h/NEW", std::nullopt},
        {"/var/Applications/Documents/a.jpg", "/h/NEW", std::nullopt},
        {"", "/h/NEW", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CUploadFileObj::repairedPath(c.path, c.home), c.repaired);
    }
}

TEST(CUploadFileObjTest, LoadsAfterTheContainerWasRenamed) {
    TempDir dir;
    // The file is placed under a directory with the real container name, so the repair of the
    // archived path lands on it.
    const std::string home = lastComponent(FileManager::homeDirectory());
    ASSERT_FALSE(home.empty());
    // The file now lives under the current container name; the archive holds the old one.
    const auto current = dir.path() / "Applications" / home / "Documents" / "img" / "a.jpg";
    writeFile(current, "jpeg bytes");
    const std::string archived =
        (dir.path() / "Applications" / "OLD-CONTAINER" / "Documents" / "img" / "a.jpg").string();

    auto file = std::make_shared<CUploadFileObj>();
    file->setSzFullpath(archived);
    // The restored object holds only the old path. buffer() loads the contents, repairing the path
    // when the stored one is missing.
    auto restored = archiveRoundTrip(file);
    ASSERT_TRUE(restored);
    const auto& contents = restored->buffer();
    ASSERT_TRUE(contents);
    EXPECT_EQ(std::string(contents->begin(), contents->end()), "jpeg bytes");
    EXPECT_EQ(restored->szFullpath(), current.string()) << "the repaired path is kept";

    // Loaded once: later calls answer the same data even when the file changes.
    writeFile(current, "changed");
    // The contents are loaded once and kept, so the rewritten file is not seen.
    EXPECT_EQ(std::string(restored->buffer()->begin(), restored->buffer()->end()), "jpeg bytes");
    restored->setBuffer(Data{7});
    // setBuffer replaces the kept contents.
    EXPECT_EQ(restored->buffer(), (Data{7}));
}

TEST(CUploadFileObjTest, MissingFilesGiveNoContents) {
    TempDir dir;
    // No "/Documents": not repaired; the file is missing.
    auto plain = std::make_shared<CUploadFileObj>();
    plain->setSzFullpath((dir.path() / "Applications" / "X" / "a.jpg").string());
    // Without "/Documents" no repair is tried and no file is found, so no contents come back.
    EXPECT_FALSE(plain->buffer());
    EXPECT_EQ(plain->szFullpath(), (dir.path() / "Applications" / "X" / "a.jpg").string());

    // A repair whose target is missing too keeps the archived path.
    auto missing = std::make_shared<CUploadFileObj>();
    const std::string archived = (dir.path() / "Applications" / "OLD" / "Documents" / "b").string();
    missing->setSzFullpath(archived);
    EXPECT_FALSE(missing->buffer());
    // The repair target is missing too, so the stored path is not replaced.
    EXPECT_EQ(missing->szFullpath(), archived);

    // No path at all.
    EXPECT_FALSE(std::make_shared<CUploadFileObj>()->buffer());

    // A file that is there loads without any repair.
    const auto direct = dir.path() / "direct.bin";
    // The string is built with an explicit length of 3 so that the leading zero byte is kept.
    writeFile(direct, std::string("\0\1\2", 3));
    auto present = std::make_shared<CUploadFileObj>();
    present->setSzFullpath(direct.string());
    EXPECT_EQ(present->buffer(), (Data{0, 1, 2}));
}

TEST(CGISDataObjTest, SamplesAndBatches) {
    auto sample = std::make_shared<CGISDataObj>();
    sample->setNLongitude(113264385);
    sample->setNLatitude(23129112);
    sample->setNSource(1);
    sample->setRecordtime(Date{1373000000});
    sample->setNUsernumber(1234);
    sample->setNEnterprisenumber(10001);
    HexBody body;
    // Four int32 fields, the date in milliseconds, then two more int32 fields. The unset back-up
    // list follows as the missing list.
    body.i32(113264385).i32(23129112).i32(1).date(1373000000000).i32(1234).i32(10001);
    body.missingList();
    EXPECT_EQ(envelopeHex(sample), body.enveloped());

    sample->setArBackupfield(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("speed", "3")});
    HexBody withItem;
    withItem.i32(113264385).i32(23129112).i32(1).date(1373000000000).i32(1234).i32(10001);
    // A one-item back-up list: count 1, then the item's envelope.
    withItem.i32(1).envelope(itemBody("speed", "3"));

    // A batch: the ObjectArray, a missing sample as the missing envelope.
    std::string batch = hexOf([&](CProtocolStream& s) {
        // The null element is written after the count of 2 as the missing envelope.
        CGISDataObj::writeObjs(s, ObjectArray<CGISDataObj>{sample, nullptr});
    });
    EXPECT_EQ(batch, HexBody().i32(2).envelope(withItem).missingObject().hex());
    // An unset batch and an empty batch differ only in the marker byte.
    EXPECT_EQ(hexOf([](CProtocolStream& s) { CGISDataObj::writeObjs(s, std::nullopt); }),
              "00 00 00 00 00");
    EXPECT_EQ(
        hexOf([](CProtocolStream& s) { CGISDataObj::writeObjs(s, ObjectArray<CGISDataObj>{}); }),
        "00 00 00 00 01");
}

TEST(CFileTransferObjTest, MalformedBodiesAreRefused) {
    const HexBody files = fsfilesBody();
    // Each object goes through the same three checks, on its enveloped bytes and on its bare body.
    expectTruncationsRefused<CFsfilesObj>(hexBytes(files.enveloped()));
    expectBodyCutsRefused<CFsfilesObj>(files.hex());
    expectGarbageSurvived<CFsfilesObj>(hexBytes(files.enveloped()));

    const HexBody chunk = fschunksBody(true);
    expectTruncationsRefused<CFschunksObj>(hexBytes(chunk.enveloped()));
    expectBodyCutsRefused<CFschunksObj>(chunk.hex());
    expectGarbageSurvived<CFschunksObj>(hexBytes(chunk.enveloped()));

    // A chunk whose data claims 2 GiB in a short body is refused before anything is allocated.
    HexBody huge;
    // The fields before the data are short and valid, so the refusal comes from the data length
    // alone.
    huge.guid(0xC0).str("F").str("n").i32(1).str("r").i32(0x7FFFFFFF).raw("DE AD");
    CProtocolStream stream(hexBytes(huge.enveloped()));
    std::shared_ptr<CFschunksObj> out;
    EXPECT_THROW(CFschunksObj::readObj(stream, out), RangeError);
}

TEST(CFileTransferObjTest, AttachedFileArchivesReadInPlistlib) {
    if (!havePlistlib()) GTEST_SKIP() << "python3 with plistlib is not installed";
    auto file = std::make_shared<CUploadFileObj>();
    file->setSzFilename("a.jpg");
    file->setSzFullpath("/x/Documents/a.jpg");
    TempDir dir;
    const std::string path = (dir / "files").string();
    // The form screen archives its staged files as a list.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(Array{Value(file), Value(file)}), path));
    auto out = plistlibKeysOfFile(path, dir.str());
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "CUploadFileObj: formid filetype filename fullpath\n")
        << "one object archived twice is stored once";
    Value back = KeyedUnarchiver::unarchiveObjectWithFile(path);
    ASSERT_TRUE(back.array());
    ASSERT_EQ(back.array()->size(), 2u);
    // Both array entries come back, and each keeps its archived path unchanged.
    auto first = (*back.array())[0].objectAs<CUploadFileObj>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->szFullpath(), "/x/Documents/a.jpg");
}
