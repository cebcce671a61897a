#pragma once
// The software interrupts the door kit calls: each service's vector, its function numbers (passed
// in AH) and the values that go with them. The built-in services answer these; hooks and a FOSSIL
// driver on the same vectors see the same numbers.
#include <cstdint>

#include "pc/regs.hpp"

namespace qpool::pc {

// BIOS video, interrupt 10h, page 0; rows and columns 0-based.
namespace bios_video {
constexpr std::uint8_t kVector = 0x10;
constexpr std::uint8_t kSetCursor = 0x02;   // DH row, DL column
constexpr std::uint8_t kReadCursor = 0x03;  // answers DH row, DL column
constexpr std::uint8_t kScrollUp = 0x06;  // AL lines (0 clears), BH blank attribute, CX/DX corners
constexpr std::uint8_t kWriteCharAttr = 0x09;  // AL character, BL attribute, CX count; cursor stays
constexpr std::uint8_t kTeletype = 0x0E;       // AL character; CR, LF, BS and BEL performed
}  // namespace bios_video

// BIOS keyboard, interrupt 16h.
namespace bios_keyboard {
constexpr std::uint8_t kVector = 0x16;
constexpr std::uint8_t kReadKey = 0x00;     // waits; AH scan code, AL ASCII (0 for extended keys)
constexpr std::uint8_t kKeyWaiting = 0x01;  // zero flag clear when a key waits; AX the key
}  // namespace bios_keyboard

// DOS, interrupt 21h, and its Ctrl-Break vector 23h.
namespace dos {
constexpr std::uint8_t kVector = 0x21;
constexpr std::uint8_t kBreakVector = 0x23;
constexpr std::uint8_t kDisplayChar = 0x02;  // DL the byte, to the ANSI driver
constexpr std::uint8_t kWriteHandle = 0x40;  // BX handle, CX count, DS:DX data; AX bytes written
// AL kLoadAndExecute: DS:DX the program's name, ES:BX its parameter block with the command tail;
// returns once the program has ended, the carry flag set and AX the error when it cannot start.
constexpr std::uint8_t kExec = 0x4B;
constexpr std::uint8_t kLoadAndExecute = 0x00;
constexpr std::uint16_t kStandardOutput = 1;
constexpr std::uint16_t kStandardError = 2;
// Error codes in AX when the carry flag is set.
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kInvalidHandle = 6;
}  // namespace dos

// A FOSSIL driver, interrupt 14h, DX the port (0 = COM1).
namespace fossil {
constexpr std::uint8_t kVector = 0x14;
constexpr std::uint8_t kTransmit = 0x01;      // AL the byte; waits for room in the driver's buffer
constexpr std::uint8_t kReceive = 0x02;       // waits; AL the byte, AH the line status
constexpr std::uint8_t kStatus = 0x03;        // AL the modem status, AH the line status
constexpr std::uint8_t kInitialise = 0x04;    // answers AX = kSignature
constexpr std::uint8_t kDeinitialise = 0x05;  // releases what kInitialise took
constexpr std::uint8_t kSetDtr = 0x06;        // AL 1 raises DTR, 0 lowers it
constexpr std::uint8_t kDrainOutput = 0x08;   // returns once all output is sent
constexpr std::uint8_t kPurgeOutput = 0x09;   // throws away the output not sent yet
constexpr std::uint8_t kPeek = 0x0C;   // AL the next byte, left waiting; kNothingWaiting if none
constexpr std::uint8_t kOpen = 0x1C;   // the newer initialise request, same answer
constexpr std::uint8_t kClose = 0x1D;  // releases what kOpen took
constexpr std::uint16_t kSignature = 0x1954;
// BX of the answer to an initialise request: FOSSIL revision 5, highest function 1Bh.
constexpr std::uint16_t kDriverInfo = 0x051B;
constexpr std::uint16_t kNothingWaiting = 0xFFFF;
// Bits of the line status byte (AH of functions 01h-03h).
constexpr std::uint8_t kDataReady = 0x01;
constexpr std::uint8_t kTransmitterEmpty = 0x60;  // holding register and shift register both empty
constexpr std::uint8_t kTimedOut = 0x80;  // a transmit found no room within the driver's patience
// Bits of the modem status byte (AL of function 03h); bit 3 is always set, as FOSSIL drivers
// report it.
constexpr std::uint8_t kAlwaysSet = 0x08;
constexpr std::uint8_t kClearToSend = 0x10;
constexpr std::uint8_t kDataSetReady = 0x20;
constexpr std::uint8_t kRingIndicator = 0x40;
constexpr std::uint8_t kCarrierDetect = 0x80;

// The release request that goes with the initialise request a door opened the port with.
constexpr std::uint8_t release_for(std::uint8_t open_function) {
  return open_function == kOpen ? kClose : kDeinitialise;
}
}  // namespace fossil

// AX of a request: the function in AH, AL zero.
constexpr std::uint16_t request(std::uint8_t function) { return Regs::pair(function, 0); }

}  // namespace qpool::pc
