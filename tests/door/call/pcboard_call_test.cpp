// A call opened with PCBOARD.SYS: the file is read, held and locked from door_open to door_close,
// and written back over itself at close with what the call changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "disk/whole_file.hpp"
#include "door/call/door.hpp"
#include "door/call/pcboard_sys.hpp"
#include "support/child_wait.hpp"
#include "support/pcboard_bytes.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::door {
namespace {

using test::PcboardSys;

// A newer-layout file of a local call.
PcboardSys local_call() { return PcboardSys::newer().text(18, "Local", 5).put(125, "0"); }

// Each test gets its own temporary directory and its own simulated door, so no file or lock from
// one test can meet another's.
class PcboardCallTest : public ::testing::Test {
 protected:
  // The file is written under a lower-case name and its path handed back in upper case, so on a
  // case-sensitive file system each successful open also depends on the door matching the name
  // whatever its case.
  std::string write(const PcboardSys& file) {
    dir.write("pcboard.sys", file.file());
    return (dir.path / "PCBOARD.SYS").string();
  }
  std::string on_disk() const { return dir.read("pcboard.sys"); }

  // A second program asking for its own lock on the file, as another node or a BBS would: true
  // when it gets it.
  bool another_program_locks_it() const {
    const std::string path = (dir.path / "pcboard.sys").string();
    // A separate process is needed: fcntl record locks belong to a process, so a request made here
    // would not conflict with a lock this process already holds. The child does not inherit that
    // lock, and its own goes when it exits.
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(path.c_str(), O_RDWR);
      // Zeroed start and length, with SEEK_SET below, cover the whole file whatever its size.
      struct flock lock {};
      // Read locks can be shared, so this request fails only against a write lock.
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      ::_exit(fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : 1);
    }
    return test::exit_code_within(child, std::chrono::seconds(10)) == 0;
  }

  test::TempDir dir;
  test::SimDoor sim;
  // Refers into sim, which therefore has to be declared first.
  Door& door = sim.door;
};

TEST_F(PcboardCallTest, ALocalCallOpensWithTheCallerOfTheFile) {
  std::string path = write(local_call());
  // The option names a FOSSIL port, yet the checks below expect a local call with com_port 0: the
  // file's "Local" decides.
  ASSERT_EQ(door.door_open(path, "PORT:F:1"), DOOR_OK);
  EXPECT_EQ(door.call.drop_file_kind, DropFileKind::PCBOARD_SYS);
  EXPECT_EQ(door.state().local_mode, 1);
  EXPECT_EQ(door.caller.connect_speed, "Local");
  EXPECT_EQ(door.caller.com_port, 0);
  EXPECT_EQ(door.caller.user_name, "JOHN SMITH ");
  // The log-on time is the BBS's, not the moment the door opened.
  EXPECT_EQ(door.caller.logon_time, "09:30");
  EXPECT_EQ(door.call.start_time, "12:00:00");
  door.door_close();
}

TEST_F(PcboardCallTest, AFileThatCannotBeOpenedOrHoldsNoCallerIsRefused) {
  std::string missing = (dir.path / "PCBOARD.SYS").string();
  EXPECT_EQ(door.door_open(missing), DOOR_ERR_OPEN);
  std::string empty = write(PcboardSys::newer().resize(0));
  // A fresh door takes each refused file and is destroyed at the end of the statement, before the
  // next file is written.
  EXPECT_EQ(test::SimDoor().door.door_open(empty), DOOR_ERR_READ);
  std::string blank = write(PcboardSys::newer().text(9, "", 20));
  EXPECT_EQ(test::SimDoor().door.door_open(blank), DOOR_ERR_READ);
}

TEST_F(PcboardCallTest, ACallThatChangesNothingWritesTheSameBytesBack) {
  const std::string before = local_call().file();
  std::string path = write(local_call());
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  door.door_close();
  EXPECT_EQ(on_disk(), before);
}

TEST_F(PcboardCallTest, TheTogglesTheSysopNextFlagAndTheMinutesAreWrittenBack) {
  std::string path = write(local_call());
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  PcboardImage& image = door.call.pcboard_image;
  image.set_yes_no(pcboard::kDisplayOn, false);
  image.set_yes_no(pcboard::kPrinterOn, true);
  image.set_yes_no(pcboard::kCallerAlarmOn, true);
  image.set_byte(pcboard::kSysopNext, 'X');
  record_minutes_left(door.call, 300);
  door.door_close();
  // The yes/no fields are two characters each, "-1" for yes and " 0" for no, so four of them fill
  // offsets 0 to 7 and the X lands at 8. The minutes go low byte first: 300 is 0x012C, stored as
  // 2C 01.
  const std::string expected = local_call().put(0, " 0-1-1-1X").put(109, {0x2C, 0x01}).file();
  EXPECT_EQ(on_disk(), expected);
}

TEST_F(PcboardCallTest, TheOlderLayoutKeepsItsBytesWhereTheNewerHasTheMinutes) {
  const PcboardSys file = PcboardSys::older().text(10, "Local", 4);
  std::string path = write(file);
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  record_minutes_left(door.call, 300);
  door.door_close();
  EXPECT_EQ(on_disk(), file.file());
}

TEST_F(PcboardCallTest, TheFileIsLockedAgainstOtherProgramsUntilTheCallCloses) {
  std::string path = write(local_call());
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  EXPECT_FALSE(another_program_locks_it());
  test::SimDoor second;
  std::string again = path;
  // This door runs in the same process, where a per-process fcntl lock alone would not turn it
  // away.
  EXPECT_EQ(second.door.door_open(again), DOOR_ERR_OPEN);
  door.door_close();
  EXPECT_TRUE(another_program_locks_it());
  test::SimDoor third;
  EXPECT_EQ(third.door.door_open(again), DOOR_OK);
  third.door.door_close();
}

TEST_F(PcboardCallTest, AFileRefusedForItsContentsStaysHeld) {
  std::string path = write(PcboardSys::newer().text(25, " JOHN", 15));
  // The fixture's door is still alive when the lock is probed below; a temporary one would already
  // be gone.
  ASSERT_EQ(door.door_open(path), DOOR_ERR_READ);
  EXPECT_FALSE(another_program_locks_it());
}

// A file too big to hold in memory (here a sparse one past the door's limit) is let go at once.
TEST_F(PcboardCallTest, AFileTooBigToHoldIsRefusedAndLetGo) {
  std::string path = write(local_call());
  // One byte past 64 MiB, 67,108,865 in all; growing the file this way writes no data.
  std::filesystem::resize_file(dir.path / "pcboard.sys", (64u << 20) + 1);
  EXPECT_EQ(door.door_open(path), DOOR_ERR_MEMORY);
  EXPECT_TRUE(another_program_locks_it());
}

TEST_F(PcboardCallTest, AFailedWriteBackIsToldAndTheCallStillCloses) {
  const std::string before = local_call().file();
  std::string path = write(local_call());
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  door.call.pcboard_image.set_yes_no(pcboard::kPrinterOn, true);
  disk::set_write_function_for_test([](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  });
  ::testing::internal::CaptureStderr();
  door.door_close();
  const std::string told = ::testing::internal::GetCapturedStderr();
  // The replacement is set through a free function, not held by the fixture, so left in place it
  // would reach later tests.
  disk::set_write_function_for_test(nullptr);
  EXPECT_NE(told.find("qpool: PCBOARD.SYS could not be written back to"), std::string::npos);
  EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
  EXPECT_FALSE(door.is_open());
  // Every write failed before a byte went out, so the old contents survive only if the file is not
  // truncated beforehand.
  EXPECT_EQ(on_disk(), before);
  EXPECT_TRUE(another_program_locks_it());
}

}  // namespace
}  // namespace qpool::door
