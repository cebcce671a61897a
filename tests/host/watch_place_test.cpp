// Where a pool's nodes publish their screens: both programs find the same place from the pool's
// folder alone, and a directory that is not the door's user's alone is refused.
#include "host/watch_place.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.hpp"

namespace qpool::host {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(WatchPlace, IsTheQpoolFolderOfThePoolMadeOnlyForItsUser) {
  test::TempDir pool;
  const WatchPlace place(pool.path, ::geteuid());
  EXPECT_EQ(place.directory(), pool.path / ".qpool");
  EXPECT_EQ(place.socket_for("3"), pool.path / ".qpool" / "3.sock");
  ::umask(022);
  EXPECT_EQ(place.prepare(), "");
  EXPECT_EQ(mode_of(place.directory()), 0700u);
  EXPECT_EQ(place.prepare(), "");  // there already: checked again
}

struct Unsafe {
  const char* name;
  void (*make)(const fs::path& directory, const fs::path& elsewhere);
  const char* why;
};

// A directory found in its place that others may enter, a link (even to a good directory) or a
// file: refused, and left as it was.
TEST(WatchPlace, RefusesWhatIsNotADirectoryOfTheUsersAlone) {
  const Unsafe cases[] = {
      {"open to others", [](const fs::path& d, const fs::path&) { ::mkdir(d.c_str(), 0755); },
       "has mode 0755, not 0700"},
      {"a symbolic link",
       [](const fs::path& d, const fs::path& elsewhere) {
         ::mkdir(elsewhere.c_str(), 0700);
         fs::create_directory_symlink(elsewhere, d);
       },
       "is a symbolic link"},
      {"a file", [](const fs::path& d, const fs::path&) { std::ofstream(d) << "x"; },
       "is not a directory"},
  };
  for (const Unsafe& unsafe : cases) {
    test::TempDir pool;
    const WatchPlace place(pool.path, ::geteuid());
    unsafe.make(place.directory(), pool.path / "elsewhere");
    const std::string why = place.prepare();
    EXPECT_NE(why.find(unsafe.why), std::string::npos) << unsafe.name << ": " << why;
    EXPECT_NE(place.check(), "") << unsafe.name;
  }
}

TEST(WatchPlace, RefusesADirectoryOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory to another user";
  test::TempDir pool;
  const WatchPlace place(pool.path, ::geteuid());
  ASSERT_EQ(::mkdir(place.directory().c_str(), 0700), 0);
  ASSERT_EQ(::chown(place.directory().c_str(), 65534, 65534), 0);
  EXPECT_NE(place.prepare().find("belongs to user 65534"), std::string::npos);
}

// A socket's path must fit the 108 bytes of its name: a pool deep in the tree publishes in the
// user's folder of /tmp, its sockets named after a hash of the pool's path, the same each time.
TEST(WatchPlace, APoolTooDeepForASocketsNameUsesTheUsersFolderInTmp) {
  const fs::path deep = fs::path("/srv") / std::string(100, 'b') / "pool";
  const WatchPlace place(deep, 1234);
  EXPECT_EQ(place.directory(), fs::path("/tmp/qpool-1234"));
  const std::string name = place.socket_for("7").filename().string();
  EXPECT_EQ(name.size(), 16 + 1 + 6u) << name;
  EXPECT_TRUE(name.ends_with("-7.sock")) << name;
  EXPECT_EQ(WatchPlace(deep, 1234).socket_for("7"), place.socket_for("7"));
  EXPECT_NE(WatchPlace(deep / "other", 1234).socket_for("7"), place.socket_for("7"));
  EXPECT_LT(place.socket_for("pid4294967295").string().size(), 108u);
}

TEST(WatchPlace, ListsTheNodesWithASocketThere) {
  test::TempDir pool;
  const WatchPlace place(pool.path, ::geteuid());
  ASSERT_EQ(place.prepare(), "");
  for (const char* name : {"12.sock", "3.sock", "pid77.sock", "notes.txt", ".sock"}) {
    std::ofstream(place.directory() / name) << "";
  }
  EXPECT_EQ(place.node_ids(), (std::vector<std::string>{"3", "12", "pid77"}));
}

TEST(NodeId, IsTheDropFilesNodeNumberElseTheProcessId) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "1"},           {"  3", "3"},     {"012", "12"},    {"0", "0"},
      {"   ", "pid42"},     {"", "pid42"},    {"1a", "pid42"},  {"../x", "pid42"},
      {"123456", "pid42"},  {"-1", "pid42"},  {"1000", "1000"}, {"0001000", "1000"},
      {"65535\r", "65535"}, {"1 2", "pid42"},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(node_id_of(text, 42), id) << "\"" << text << "\"";
}

}  // namespace
}  // namespace qpool::host
