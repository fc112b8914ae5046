// Where the media files of form values live and how their names turn into paths, form values
// and upload names; names taken from form values never reach outside the media folders.

#include <gtest/gtest.h>

#include "CFileHelper.h"
#include "CRichTextFilePathHelper.h"
#include "FileManager.h"
#include "ManagerTestSupport.h"

namespace {

using std::nullopt;
using std::optional;
using std::string;

// The enterprise number the fixture puts on the context; media() and the crafted-name test build
// their expected paths from this enterprise's folder, so the helper's answers must come from the
// same number.
constexpr int32_t kPathEnt = 7;

class FilePathHelperTest : public mgrtest::ManagerTest {
protected:
    // Setting the enterprise in the constructor puts it in place before any test body runs, so the
    // helper's first path already uses the enterprise folder that media() expects.
    FilePathHelperTest() { context()->setM_nEnterprisenumber(kPathEnt); }
    // Ends in a slash, so a type's subfolder is appended straight on, e.g. media() + "Image".
    static string media() { return mgrtest::entFolder(kPathEnt) + "/dsmultimedia/"; }
    static void touch(const string& path) {
        const string bytes = "x";
        ASSERT_TRUE(FileManager::writeFile(Data(bytes.begin(), bytes.end()), path, true));
    }
};

TEST(RichTextFilePathHelper, UploadNamesFormValuesAndTypes) {
    struct Upload {
        string path;
        int type;
        optional<string> name;
    };
    // Only types 0 and 1 get an upload name, built from the file name without its folder or
    // extension: "/tmp/abc.jpg" with type 1 gives "abc.wsradio". A bare "abc" still gets the
    // suffix, and types 2 and 9 give none.
    const Upload uploads[] = {
        {"/tmp/abc.jpg", 0, "abc.wsimage"}, {"/tmp/abc.jpg", 1, "abc.wsradio"},
        {"/tmp/abc.jpg", 2, nullopt},       {"/tmp/abc.jpg", 9, nullopt},
        {"abc", 0, "abc.wsimage"},
    };
    for (const auto& u : uploads) {
        SCOPED_TRACE(u.path + " " + std::to_string(u.type));
        EXPECT_EQ(CRichTextFilePathHelper::uploadBinaryFileNameFor(u.path, u.type), u.name);
    }

    struct Url {
        string name;
        int type;
        string url;
    };
    // Only types 0 and 1 get a scheme in front of the name; any other type leaves the name bare.
    const Url urls[] = {
        {"abc.amr", 1, "radio://abc.amr"},
        {"abc.amr", 5, "abc.amr"},
        {"a.jpg", 0, "img://a.jpg"},
        {"a.jpg", 2, "a.jpg"},
    };
    for (const auto& u : urls) {
        SCOPED_TRACE(u.url);
        EXPECT_EQ(CRichTextFilePathHelper::fileDSUrlWithName(u.name, u.type), u.url);
    }

    struct Kind {
        optional<string> url;
        int type;
    };
    const Kind kinds[] = {
        {"img://a.jpg", 0}, {"radio://a.amr", 1}, {"x img://a", 2}, {nullopt, 2}, {"", 2},
        {"file://a", 2},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.url.value_or("nil"));
        EXPECT_EQ(CRichTextFilePathHelper::fileTypeForFileURL(k.url), k.type);
    }

    // Control type 24 maps to file type 1, 16 to 0, and 10 to the general type 2.
    EXPECT_EQ(CRichTextFilePathHelper::fileTypeForCtrlType(24), 1);
    EXPECT_EQ(CRichTextFilePathHelper::fileTypeForCtrlType(16), 0);
    EXPECT_EQ(CRichTextFilePathHelper::fileTypeForCtrlType(10), 2);
    const std::pair<string, string> names[] = {
        {"img://2026/a.jpg", "a.jpg"},
        {"a.jpg", "a.jpg"},
        {"img://a.jpg/", "a.jpg"},
        {"img://a.jpg//", "a.jpg"},
        {"a.jpg/", "a.jpg"},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
        {"img://", "img:"},
    };
    for (const auto& [url, name] : names) {
        SCOPED_TRACE(url);
        EXPECT_EQ(CRichTextFilePathHelper::fileNameWithURL(url), name);
    }
}

// Types other than 0 and 1, negative ones included, use the media folder itself, so type 2 puts
// "a.bin" at media() + "a.bin".
TEST_F(FilePathHelperTest, FoldersPerTypeEndInTheTypesSubFolder) {
    EXPECT_EQ(CRichTextFilePathHelper::fileStorePathForType(0), media() + "Image");
    EXPECT_EQ(CRichTextFilePathHelper::fileStorePathForType(1), media() + "Audio");
    EXPECT_EQ(CRichTextFilePathHelper::fileStorePathForType(2), media());
    EXPECT_EQ(CRichTextFilePathHelper::fileStorePathForType(-3), media());
    EXPECT_EQ(CRichTextFilePathHelper::fileStoreTmpPath(), CFileHelper::getTempPath());
    EXPECT_EQ(CRichTextFilePathHelper::fileStoreFullPath("a.jpg", 0), media() + "Image/a.jpg");
    EXPECT_EQ(CRichTextFilePathHelper::fileStoreFullPath("a.bin", 2), media() + "a.bin");
    EXPECT_EQ(CRichTextFilePathHelper::fileStoreTmpFullPath("a.jpg"),
              CFileHelper::getTempPath() + "/a.jpg");
}

// A name in both folders resolves to the media copy, a name only in the temporary folder falls
// back to it, and a name in neither gives nullopt.
TEST_F(FilePathHelperTest, TheMediaFolderWinsOverTheTemporaryOne) {
    const string stored = media() + "Image";
    FileManager::createDirectory(stored, true);
    const string both = "obrin_path_both.jpg";
    const string onlyTmp = "obrin_path_tmp.jpg";
    touch(stored + "/" + both);
    touch(CFileHelper::getTempPath() + "/" + both);
    touch(CFileHelper::getTempPath() + "/" + onlyTmp);
    EXPECT_EQ(CRichTextFilePathHelper::findFileStoreFullPath(both, 0), stored + "/" + both);
    EXPECT_EQ(CRichTextFilePathHelper::findFileStoreFullPath(onlyTmp, 0),
              CFileHelper::getTempPath() + "/" + onlyTmp);
    EXPECT_EQ(CRichTextFilePathHelper::findFileStoreFullPath("obrin_path_none.jpg", 0), nullopt);
    // The temporary copies are removed so that later lookups of these names in the temporary
    // folder find nothing.
    FileManager::removeItem(CFileHelper::getTempPath() + "/" + both);
    FileManager::removeItem(CFileHelper::getTempPath() + "/" + onlyTmp);
}

// Empty, ".", "..", relative traversal, names with a slash and absolute paths give no path from
// any of the three lookups, even though a real file sits where "../../secret.db" would lead.
TEST_F(FilePathHelperTest, NamesThatCouldLeaveTheFoldersGiveNoPath) {
    // A file next to the media folder that a crafted name would reach.
    FileManager::createDirectory(media() + "Image", true);
    touch(mgrtest::entFolder(kPathEnt) + "/secret.db");
    for (const string name : {"", ".", "..", "../../secret.db", "a/b.jpg", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CRichTextFilePathHelper::fileStoreFullPath(name, 0), nullopt);
        EXPECT_EQ(CRichTextFilePathHelper::fileStoreTmpFullPath(name), nullopt);
        EXPECT_EQ(CRichTextFilePathHelper::findFileStoreFullPath(name, 0), nullopt);
    }
    // Two leading dots inside a plain file name are allowed; only the names tested in the loop are
    // refused.
    EXPECT_TRUE(CRichTextFilePathHelper::fileStoreFullPath("..a.jpg", 0).has_value());
}

}  // namespace
