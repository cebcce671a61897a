// A UART's wire to a Linux serial device: opened only when the door programs the port, a line
// without carrier when it cannot be, and never woken for bytes nobody takes.
#include "host/device_wire.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace qpool::host {
namespace {

class DeviceWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    path_ = ttyname(slave_);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  // How many descriptors of this process have the device open.
  int opens_of_device() const {
    int count = 0;
    for (int fd = 0; fd < 256; ++fd) {
      char link[64];
      char target[256];
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
      const ssize_t n = readlink(link, target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path_) ++count;
    }
    return count;
  }

  HostClock clock_;
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

TEST_F(DeviceWireTest, TheDeviceIsOpenedOnlyWhenThePortIsProgrammed) {
  DeviceWire wire(clock_, path_, "");
  const int before = opens_of_device();
  std::uint8_t room[8];
  wire.receive(room);
  EXPECT_FALSE(wire.modem_lines().dcd);  // an unprogrammed port: nothing behind it yet
  EXPECT_EQ(opens_of_device(), before);
  wire.set_dtr(true);
  EXPECT_TRUE(wire.opened());
  EXPECT_EQ(opens_of_device(), before + 1);
  EXPECT_TRUE(wire.modem_lines().dcd);  // a pseudo-terminal: carrier while the other side is there
  EXPECT_FALSE(wire.has_modem());       // and no modem to take commands
}

TEST_F(DeviceWireTest, BytesTypedBeforeTheDoorCameAreReceivedAndOutputArrives) {
  ASSERT_EQ(::write(master_, "early", 5), 5);
  DeviceWire wire(clock_, path_, "");
  wire.set_dtr(true);
  std::uint8_t room[16];
  std::string got;
  for (int i = 0; i < 50 && got.size() < 5; ++i) {
    clock_.wait_until(clock_.now_ms() + 10);
    const std::size_t n = wire.receive(room);
    got.append(reinterpret_cast<const char*>(room), n);
  }
  EXPECT_EQ(got, "early");
  const std::uint8_t out[] = {'o', 'k'};
  EXPECT_EQ(wire.send(out), 2u);
  clock_.wait_until(clock_.now_ms());  // the output leaves once the door waits
  char back[2];
  EXPECT_EQ(::read(master_, back, 2), 2);
}

TEST_F(DeviceWireTest, ACallerHangingUpDropsTheCarrier) {
  DeviceWire wire(clock_, path_, "");
  wire.set_dtr(true);
  ::close(master_);
  master_ = -1;
  clock_.wait_until(clock_.now_ms() + 10);
  std::uint8_t room[8];
  wire.receive(room);
  clock_.wait_until(clock_.now_ms() + 10);  // past the modem lines' sample
  EXPECT_FALSE(wire.modem_lines().dcd);
}

TEST(DeviceWire, ADeviceThatCannotBeOpenedIsALineWithoutCarrierAndSaysWhy) {
  HostClock clock;
  testing::internal::CaptureStderr();
  DeviceWire missing(clock, "/dev/qpool-no-such-line", "");
  missing.set_dtr(true);
  missing.set_rts(true);  // said once
  DeviceWire unmapped(clock, std::nullopt, "no line is mapped to the serial port at 3F0h");
  unmapped.set_dtr(true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qpool: cannot open the caller's line /dev/qpool-no-such-line: No such file or "
            "directory\nqpool: no line is mapped to the serial port at 3F0h\n");
  EXPECT_FALSE(missing.modem_lines().dcd);
  EXPECT_FALSE(unmapped.modem_lines().dcd);
  const std::uint8_t out[] = {'x'};
  EXPECT_EQ(missing.send(out), 1u);  // dropped, never a stall
}

}  // namespace
}  // namespace qpool::host
