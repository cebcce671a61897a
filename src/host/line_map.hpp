#pragma once
// Which Linux device stands for a COM number, a UART base address or a FOSSIL port. A Linux line
// has no fixed address, so the sysop can move each COM number to another device without
// recompiling: QPOOL_COM1 to QPOOL_COM4 name the device of COM1-COM4 and of their base addresses
// (QPOOL_COM1=/dev/ttyUSB0). FOSSIL ports 1-3 are the devices of COM2-COM4; port 0 is the door's
// standard input and output, which has no device name.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qpool::host {

// Reads an environment variable; the door's own is std::getenv, the tests give their own.
using EnvReader = std::function<const char*(const char*)>;

// The device of COM1-COM4, or nothing outside them.
std::optional<std::string> device_for_com(int com, const EnvReader& env);
// The device of the standard base addresses 3F8h, 2F8h, 3E8h and 2E8h, or nothing for another.
std::optional<std::string> device_for_base(std::uint16_t base, const EnvReader& env);
// The device of FOSSIL ports 1-3, or nothing (port 0 and beyond 3).
std::optional<std::string> device_for_fossil_port(int port, const EnvReader& env);

EnvReader process_environment();

}  // namespace qpool::host
