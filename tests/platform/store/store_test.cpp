// Text kept between runs: the file store's round trip and its failures, and where the config
// file goes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/store/store.h"

namespace arena::store {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "arena-store-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code e;
        fs::remove_all(path, e);
    }
    fs::path path;
};

TEST(FileStoreTest, WritesWholeTextsIntoFoldersItMakesAndReadsThemBack) {
    TempDir dir;
    FileStore store((dir.path / "a" / "b" / "prefs.json").string());
    EXPECT_EQ(store.Read(), std::nullopt) << "nothing written yet";
    const std::string first = "{\"name\":\"Zoë <size=9>\"}\n";
    ASSERT_TRUE(store.Write(first));
    EXPECT_EQ(store.Read(), first);
    // A shorter text replaces it whole, and no temporary is left beside it.
    ASSERT_TRUE(store.Write("{}"));
    EXPECT_EQ(FileStore(store.Path()).Read(), "{}");
    EXPECT_FALSE(fs::exists(store.Path() + ".tmp"));
    // Bytes of any kind come back as they went.
    const std::string binary("\0\xff\xfe garbage\n", 12);
    ASSERT_TRUE(store.Write(binary));
    EXPECT_EQ(store.Read(), binary);
}

TEST(FileStoreTest, AStoreThatCannotBeWrittenSaysSoAndKeepsNothing) {
    TempDir dir;
    // Its folder would have to be made where a file is.
    std::ofstream(dir.path / "file") << "x";
    FileStore underFile((dir.path / "file" / "prefs.json").string());
    EXPECT_FALSE(underFile.Write("{}"));
    EXPECT_EQ(underFile.Read(), std::nullopt);
    // The path is a folder.
    fs::create_directories(dir.path / "folder");
    FileStore folder((dir.path / "folder").string());
    EXPECT_FALSE(folder.Write("{}"));
    // A read-only folder (root can write anywhere: then there is nothing to refuse).
    if (geteuid() != 0) {
        fs::create_directories(dir.path / "ro");
        fs::permissions(dir.path / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        FileStore readOnly((dir.path / "ro" / "prefs.json").string());
        EXPECT_FALSE(readOnly.Write("{}"));
        fs::permissions(dir.path / "ro", fs::perms::owner_all);
    }
}

// What is not a regular file of a bounded size reads as no text, at once: the preferences then
// start from their defaults, as for a missing file.
TEST(FileStoreTest, OnlyARegularFileUpToTheBoundIsRead) {
    TempDir dir;
    const std::string atBound(FileStore::kMostFileBytes, 'x');
    std::ofstream(dir.path / "at-bound", std::ios::binary) << atBound;
    std::ofstream(dir.path / "past-bound", std::ios::binary) << atBound << 'x';
    fs::create_directories(dir.path / "folder");
    ASSERT_EQ(mkfifo((dir.path / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(FileStore((dir.path / "at-bound").string()).Read(), atBound);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case refused[] = {
        {"a byte past the bound", (dir.path / "past-bound").string()},
        {"a folder", (dir.path / "folder").string()},
        {"a named pipe nobody writes (a read would wait for ever)", (dir.path / "pipe").string()},
        {"a device without an end", "/dev/zero"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(FileStore(c.path).Read(), std::nullopt) << c.what;
    }
}

TEST(ConfigFilePathTest, FollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        std::string path;
    };
    const std::string saveXdg =
        std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const bool hadXdg = std::getenv("XDG_CONFIG_HOME") != nullptr;
    const std::string saveHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const bool hadHome = std::getenv("HOME") != nullptr;
    const Case cases[] = {
        {"/x/conf", "/home/p", "/x/conf/app/f.json"},
        {nullptr, "/home/p", "/home/p/.config/app/f.json"},
        {"", "/home/p", "/home/p/.config/app/f.json"},
        {"relative/conf", "/home/p", "/home/p/.config/app/f.json"},  // not absolute: ignored
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        c.xdg != nullptr ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(ConfigFilePath("app", "f.json"), c.path)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    hadXdg ? setenv("XDG_CONFIG_HOME", saveXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    hadHome ? setenv("HOME", saveHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace arena::store
