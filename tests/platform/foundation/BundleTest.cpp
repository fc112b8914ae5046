/*
 * Tests Bundle, which reads Info.plist metadata from a folder and looks up resource files in it.
 * Bundle::main is rooted at the folder named by OBRIN_BUNDLE, and the other tests build bundles on
 * temporary folders.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Bundle.h"
#include "PropertyList.h"
#include "TestSupport.h"

TEST(Bundle, MainBundleIsTheResourcesFolder) {
    const char* root = std::getenv("OBRIN_BUNDLE");
    // The test needs OBRIN_BUNDLE set, and the main bundle's path must equal it.
    ASSERT_NE(root, nullptr);
    const Bundle& main = Bundle::main();
    EXPECT_EQ(main.bundlePath(), root);
    EXPECT_EQ(main.displayName(), "Obrin");
    EXPECT_EQ(main.shortVersion(), "1.0.0");
    EXPECT_EQ(main.buildNumber(), "1");
    EXPECT_EQ(main.infoDictionary().get("CFBundleName"), Value("Obrin"));
}

// A type with or without its leading dot is appended to the name, an empty type takes the name as
// it is, a name may include a subfolder, and an empty name finds nothing.
TEST(Bundle, FindsResourcesByNameAndType) {
    TempDir dir;
    std::ofstream(dir / "syscfg.plist") << "x";
    std::ofstream(dir / "README") << "x";
    std::filesystem::create_directory(dir / "images");
    std::ofstream(dir / "images" / "icon.png") << "x";
    Bundle bundle(dir.str());
    struct Case {
        const char* name;
        const char* type;
        const char* found;  // nullptr: nothing
    } cases[] = {
        {"syscfg", "plist", "syscfg.plist"},
        {"syscfg", ".plist", "syscfg.plist"},
        {"syscfg.plist", "", "syscfg.plist"},
        {"README", "", "README"},
        {"images/icon", "png", "images/icon.png"},
        {"syscfg", "xml", nullptr},
        {"missing", "plist", nullptr},
        {"", "plist", nullptr},
    };
    for (const auto& c : cases) {
        auto path = bundle.pathForResource(c.name, c.type);
        if (c.found) {
            ASSERT_TRUE(path.has_value()) << c.name << "." << c.type;
            EXPECT_EQ(*path, (dir / c.found).string());
        } else {
            EXPECT_FALSE(path.has_value()) << c.name << "." << c.type;
        }
    }
}

TEST(Bundle, InfoIsEmptyWhenMissingOrBroken) {
    TempDir dir;
    Bundle empty(dir.str());
    EXPECT_TRUE(empty.infoDictionary().empty());
    EXPECT_EQ(empty.displayName(), "");
    // Truncated XML gives an empty dictionary, not a partial one.
    std::ofstream(dir / "Info.plist") << "<plist><dict><key>broken";
    EXPECT_TRUE(Bundle(dir.str()).infoDictionary().empty());
    // Without a display name, the bundle name stands in.
    ASSERT_TRUE(PropertyList::writeDictionary(
        Dictionary{{"CFBundleName", Value("Named")}, {"CFBundleVersion", Value(7)}},
        (dir / "Info.plist").string(), true));
    Bundle named(dir.str());
    EXPECT_EQ(named.displayName(), "Named");
    // CFBundleVersion is the integer 7, not a string, so buildNumber gives an empty string.
    EXPECT_EQ(named.buildNumber(), "");  // not a text
}
