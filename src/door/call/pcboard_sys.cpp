#include "door/call/pcboard_sys.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "door/call/drop_files.hpp"

namespace qpool::door {

namespace {

// The largest PCBOARD.SYS the door takes into memory; a bigger one is refused as "no memory".
constexpr std::size_t kMaxFileBytes = 64u << 20;

// The newer layout has a colon here, inside its event time HH:MM.
constexpr std::size_t kLayoutColon = 114;
constexpr std::size_t kNodeFromLastBytes = 255;
constexpr std::size_t kNameWidth = 25;

// The fields of the image, each seen only as far as the image holds it.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> image) : image_(image) {}

  std::size_t size() const { return image_.size(); }

  std::optional<std::uint8_t> byte(std::size_t at) const {
    if (at >= image_.size()) return std::nullopt;
    return image_[at];
  }

  // The bytes of the `width`-byte field at `at` that the image holds; nothing when it holds none.
  std::optional<std::string_view> field(std::size_t at, std::size_t width) const {
    if (at >= image_.size()) return std::nullopt;
    const std::size_t held = std::min(width, image_.size() - at);
    return std::string_view(reinterpret_cast<const char*>(image_.data() + at), held);
  }

  // A yes/no field ("-1" or " 0"), read by the low bit of its first character.
  std::optional<std::uint16_t> yes_no(std::size_t at) const {
    const auto b = byte(at);
    if (!b) return std::nullopt;
    return static_cast<std::uint16_t>(*b & 1);
  }

  // 16 bits, low byte first; nothing unless the image holds both bytes.
  std::optional<std::uint16_t> number(std::size_t at) const {
    const auto low = byte(at);
    const auto high = byte(at + 1);
    if (!low || !high) return std::nullopt;
    return static_cast<std::uint16_t>(*low | (*high << 8));
  }

  // Text up to the first blank (all of the field when there is none). A NUL ends it too, as it
  // ends every CallerInfo text.
  std::optional<std::string> blank_ended(std::size_t at, std::size_t width) const {
    const auto f = field(at, width);
    if (!f) return std::nullopt;
    return std::string(f->substr(0, f->find_first_of(std::string_view(" \0", 2))));
  }

  std::optional<std::uint32_t> four_bytes(std::size_t at) const {
    const auto f = field(at, 4);
    if (!f || f->size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>((*f)[i]);
    return value;
  }

 private:
  std::span<const std::uint8_t> image_;
};

template <typename T, typename U>
void assign(T& out, const std::optional<U>& value) {
  if (value) out = static_cast<T>(*value);
}

// The caller's name from the 25-byte field: up to three words, each ending at a blank, joined by
// one blank each; a fourth word is dropped. So a two-word name keeps one blank at its end, a
// one-word name two, and two blanks between words stay two.
std::string caller_name(std::string_view field) {
  field = field.substr(0, field.find('\0'));
  std::string name;
  std::size_t at = 0;
  for (int word = 0; word < 3; ++word) {
    if (word > 0) {
      name += ' ';
      if (at < field.size()) ++at;  // the blank that ended the word before
    }
    const std::size_t end = std::min(field.find(' ', at), field.size());
    name.append(field.substr(at, end - at));
    at = end;
  }
  name.resize(std::min(name.size(), CallerWidths::user_name));
  return name;
}

// The integer part of a single-precision number in Microsoft Binary Format, low byte first: bytes
// 0-2 the mantissa (bit 7 of byte 2 the sign, standing for the hidden top bit), byte 3 the
// exponent with bias 128, 0 for zero. The mantissa with its top bit set is a 16.16 fixed-point
// value once shifted by (exponent - 136); the sign is applied to its integer part, and what does
// not fit 16 bits wraps.
std::int16_t mbf_integer_part(std::uint32_t mbf) {
  const int exponent = static_cast<int>(mbf >> 24);
  if (exponent == 0) return 0;
  const bool negative = (mbf & 0x800000u) != 0;
  const std::uint64_t mantissa = (mbf & 0xFFFFFFu) | 0x800000u;
  const int shift = exponent - 136;
  std::uint32_t fixed = 0;
  if (shift >= 0 && shift < 32) fixed = static_cast<std::uint32_t>(mantissa << shift);
  if (shift < 0 && shift > -32) fixed = static_cast<std::uint32_t>(mantissa >> -shift);
  const auto whole = static_cast<std::uint16_t>(fixed >> 16);
  return static_cast<std::int16_t>(negative ? -whole : whole);
}

void set_graphics(DoorState& state, std::uint16_t color) {
  state.color_enabled = color;
  state.ansi_enabled |= color;
}

// The COM port digit; anything but a digit is no port, as on the COM lines of the text files.
std::uint16_t com_digit(std::uint8_t c) {
  return c >= '0' && c <= '9' ? static_cast<std::uint16_t>(c - '0') : 0;
}

// Bytes 0-8, alike in both layouts (byte 8, the sysop-next flag, stays in the image).
void read_toggles(const Fields& f, CallerInfo& c, DoorState& s) {
  assign(s.local_display_on, f.yes_no(pcboard::kDisplayOn));
  assign(c.printer_on, f.yes_no(pcboard::kPrinterOn));
  assign(c.page_bell_on, f.yes_no(pcboard::kPageBellOn));
  assign(c.caller_alarm_on, f.yes_no(pcboard::kCallerAlarmOn));
}

// Bytes 9-28 all blanks: the BBS wrote no caller.
bool holds_caller(const Fields& f) {
  const auto bytes = f.field(9, 20);
  return bytes && bytes->size() == 20 && bytes->find_first_not_of(' ') != std::string_view::npos;
}

// The first-name field must be there and start with something other than a blank.
bool has_first_name(const Fields& f, std::size_t at) {
  const auto first = f.byte(at);
  return first && *first != ' ';
}

// The node byte; 255 means the node number is the 16 bits in the file's last two bytes. Nodes
// past 999 keep all their digits.
void read_node(const Fields& f, CallerInfo& c) {
  const auto node = f.byte(111);
  if (!node) return;
  if (*node != kNodeFromLastBytes) {
    c.node_text = std::to_string(*node);
  } else if (const auto last = f.number(f.size() - 2)) {
    c.node_text = std::to_string(*last);
  }
}

// Bytes 9-56 of the newer layout: the line and the caller's record.
DoorOpenResult read_newer_line(const Fields& f, CallerInfo& c, DoorState& s) {
  assign(c.error_corrected, f.yes_no(9));
  if (const auto graphics = f.byte(11); graphics && *graphics != '7') {
    set_graphics(s, *graphics & 1);
  }
  assign(c.dte_speed, f.blank_ended(13, CallerWidths::dte_speed));
  assign(c.connect_speed, f.blank_ended(18, CallerWidths::connect_speed));
  assign(c.user_record, f.number(23));
  return has_first_name(f, 25) ? DOOR_OK : DOOR_ERR_READ;
}

// Bytes 56-128 of the newer layout: the time, the name, the node and the event.
void read_newer_call(const Fields& f, CallerInfo& c, DoorState& s) {
  assign(c.logon_time, f.blank_ended(56, CallerWidths::logon_time));
  if (const auto name = f.field(84, kNameWidth)) c.user_name = caller_name(*name);
  assign(c.minutes_left, f.number(pcboard::kMinutesLeft));
  read_node(f, c);
  assign(c.event_time, f.blank_ended(112, CallerWidths::event_time));
  assign(c.event_active, f.yes_no(117));
  assign(c.event_slides, f.yes_no(119));
  if (const auto com = f.byte(125)) c.com_port = com_digit(*com);
  if (const auto ansi = f.byte(128)) s.ansi_enabled |= *ansi & 1;
}

DoorOpenResult read_newer_layout(const Fields& f, CallerInfo& c, DoorState& s) {
  if (const DoorOpenResult line = read_newer_line(f, c, s); line != DOOR_OK) return line;
  read_newer_call(f, c, s);
  return DOOR_OK;
}

// Bytes 10-13 of the older layout: a speed starting with L is a local call, any other a call on
// COM1.
void read_older_speed(const Fields& f, CallerInfo& c) {
  const auto speed = f.blank_ended(10, 4);
  if (!speed) return;
  if (!speed->empty() && (*speed)[0] == 'L') {
    c.connect_speed = "Local";
    c.com_port = 0;
  } else {
    c.connect_speed = *speed;
    c.com_port = 1;
  }
}

DoorOpenResult read_older_layout(const Fields& f, CallerInfo& c, DoorState& s) {
  read_older_speed(f, c);
  if (const auto name = f.field(14, kNameWidth)) c.user_name = caller_name(*name);
  if (!has_first_name(f, 41)) return DOOR_ERR_READ;
  // Graphics: the character 7 and a NUL leave the colours as they are.
  if (const auto graphics = f.field(56, 2); graphics && *graphics != std::string_view("7\0", 2)) {
    set_graphics(s, static_cast<unsigned char>((*graphics)[0]) & 1);
  }
  assign(c.user_record, f.number(70));
  // Seconds allowed, as whole minutes toward zero.
  if (const auto seconds = f.four_bytes(76)) {
    c.time_allowed = static_cast<std::int16_t>(mbf_integer_part(*seconds) / 60);
  }
  assign(c.logon_time, f.blank_ended(84, CallerWidths::logon_time));
  if (const auto corrected = f.byte(125)) c.error_corrected = *corrected & 1;
  return DOOR_OK;
}

}  // namespace

DoorOpenResult parse_pcboard_image(std::span<const std::uint8_t> image, CallerInfo& caller,
                                   DoorState& state, std::uint16_t& old_layout) {
  const Fields f(image);
  if (image.empty()) return DOOR_ERR_READ;
  read_toggles(f, caller, state);
  if (!holds_caller(f)) return DOOR_ERR_READ;
  old_layout = f.byte(kLayoutColon) == std::uint8_t{':'} ? 0 : 1;
  const DoorOpenResult read =
      old_layout ? read_older_layout(f, caller, state) : read_newer_layout(f, caller, state);
  // The image keeps the BBS's bytes for the write-back; only the caller's copy is blanked.
  blank_caller_controls(caller);
  return read;
}

DoorOpenResult read_pcboard_sys(const std::filesystem::path& path, CallerInfo& caller,
                                DoorState& state, CallState& call) {
  PcboardImage& image = call.pcboard_image;
  image.path = path;
  if (!image.file.open(path)) return DOOR_ERR_OPEN;
  disk::FileBytes file;
  try {
    file = image.file.read_whole(kMaxFileBytes);
    if (file.read == disk::Read::OK) image.bytes.assign(file.bytes.begin(), file.bytes.end());
  } catch (const std::bad_alloc&) {
    file.read = disk::Read::TOO_BIG;
  }
  switch (file.read) {
    case disk::Read::OK:
      break;
    case disk::Read::TOO_BIG:
      image.file.close();
      return DOOR_ERR_MEMORY;
    case disk::Read::NOT_OPENED:
    case disk::Read::FAILED:
      return DOOR_ERR_READ;
  }
  return parse_pcboard_image(image.bytes, caller, state, call.pcboard_old_layout);
}

void record_minutes_left(CallState& call, std::int16_t minutes) {
  if (call.pcboard_old_layout == 0) call.pcboard_image.set_number(pcboard::kMinutesLeft, minutes);
}

void write_back_pcboard(CallState& call) {
  PcboardImage& image = call.pcboard_image;
  if (!image.file.is_open()) return;
  const std::string_view bytes(reinterpret_cast<const char*>(image.bytes.data()),
                               image.bytes.size());
  if (!image.file.write_over(bytes)) {
    // The BBS then reads the file as it wrote it: the toggles and minutes of this call are lost.
    std::fprintf(stderr, "qpool: PCBOARD.SYS could not be written back to %s (%s)\n",
                 image.path.c_str(), std::strerror(errno));
  }
  image.file.close();
}

void PcboardImage::set_yes_no(std::size_t offset, bool yes) {
  set_byte(offset, yes ? '-' : ' ');
  set_byte(offset + 1, yes ? '1' : '0');
}

void PcboardImage::set_byte(std::size_t offset, std::uint8_t value) {
  if (offset < bytes.size()) bytes[offset] = value;
}

void PcboardImage::set_number(std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  if (offset + 1 >= bytes.size()) return;
  bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

std::uint8_t PcboardImage::byte(std::size_t offset) const {
  return offset < bytes.size() ? bytes[offset] : 0;
}

}  // namespace qpool::door
