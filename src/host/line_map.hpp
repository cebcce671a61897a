#pragma once
// Which Linux line stands for a COM number, a UART base address or a FOSSIL port. A Linux line
// has no fixed address, so the sysop names the device of each COM number without recompiling:
// QPOOL_COM1 to QPOOL_COM4 name the device of COM1-COM4 and of their base addresses
// (QPOOL_COM1=/dev/ttyUSB0); FOSSIL ports 1-3 are the lines of COM2-COM4. A COM number no setting
// names is standard input and output: Linux BBSes write COM1 into DOOR.SYS for a telnet caller they
// hand over on standard I/O, and a device no setting names may be the machine's own console. A
// setting that is there but empty maps no line at all.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qpool::host {

// Reads an environment variable; the door's own is std::getenv, the tests give their own.
using EnvReader = std::function<const char*(const char*)>;

struct MappedLine {
  enum class Kind : std::uint8_t { DEVICE, STDIO, NONE };
  Kind kind = Kind::NONE;
  std::string device;    // DEVICE: its path
  std::string variable;  // the setting that decided: QPOOL_COMn
};

// The line of COM1-COM4; none outside them.
MappedLine line_for_com(int com, const EnvReader& env);
// The COM number of the standard base addresses 3F8h, 2F8h, 3E8h and 2E8h, or nothing.
std::optional<int> com_for_base(std::uint16_t base);

EnvReader process_environment();

}  // namespace qpool::host
