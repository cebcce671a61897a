#include "host/caller_stream.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "text/cp437.hpp"

namespace qpool::host {

namespace {

constexpr std::string_view kClear = "\x1b[2J";
constexpr std::string_view kHome = "\x1b[H";
// One door byte grows to at most three bytes of UTF-8; a write grows by at most one home more
// than that (a clear begun in the write before and ended by this one's first byte).
constexpr std::size_t kMostPerByte = 3;
constexpr std::size_t kMostAtOnce = kHome.size();

// How each byte leaves: as itself, or as the UTF-8 of its CP437 character. Controls, ASCII and
// DEL stay themselves, so escape sequences, CR, LF, BEL and BS keep working.
std::array<std::array<std::uint8_t, 4>, 256> line_forms(bool utf8) {
  std::array<std::array<std::uint8_t, 4>, 256> forms{};
  for (std::size_t byte = 0; byte < forms.size(); ++byte) {
    std::string form(1, static_cast<char>(byte));
    if (utf8 && byte >= 0x80) {
      form.clear();
      text::append_utf8(form, text::kCp437[byte]);
    }
    forms[byte][0] = static_cast<std::uint8_t>(form.size());
    for (std::size_t i = 0; i < form.size(); ++i)
      forms[byte][i + 1] = static_cast<std::uint8_t>(form[i]);
  }
  return forms;
}

}  // namespace

CallerStream::CallerStream(CallerStreamSettings settings)
    : telnet_(settings.telnet ? std::make_unique<TelnetSession>() : nullptr),
      utf8_(settings.utf8),
      home_(settings.home_after_clear || settings.utf8),
      forms_(line_forms(settings.utf8)) {}

void CallerStream::start(std::vector<std::uint8_t>& line) {
  if (telnet_) telnet_->offer(line);
}

void CallerStream::to_line(std::span<const std::uint8_t> door, std::vector<std::uint8_t>& line) {
  if (!telnet_) return recode(door, line);
  if (!home_) return telnet_->send(door, line);
  between_.clear();
  recode(door, between_);
  telnet_->send(between_, line);
}

// Each byte is looked up in the table and the clear is watched for on the way (UTF-8 is always
// homed). The room is made once for the most the bytes can grow to and cut back after, so every
// form is copied whole, three bytes, and only its length counts.
void CallerStream::recode(std::span<const std::uint8_t> door, std::vector<std::uint8_t>& out) {
  if (!home_) {
    out.insert(out.end(), door.begin(), door.end());
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + door.size() * kMostPerByte + kMostAtOnce);
  std::uint8_t* to = out.data() + start;
  for (const std::uint8_t byte : door) {
    const auto& form = forms_[byte];
    std::memcpy(to, &form[1], kMostPerByte);
    to += form[0];
    if (byte == static_cast<std::uint8_t>(kClear[clear_matched_])) {
      if (++clear_matched_ < kClear.size()) continue;
      std::memcpy(to, kHome.data(), kHome.size());
      to += kHome.size();
      clear_matched_ = 0;
    } else {
      clear_matched_ = byte == '\x1b' ? 1 : 0;  // only ESC begins the clear
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

void CallerStream::from_line(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& door,
                             std::vector<std::uint8_t>& line) {
  if (!telnet_) {
    if (utf8_) return decoder_.decode(bytes, door);
    door.insert(door.end(), bytes.begin(), bytes.end());
    return;
  }
  if (!utf8_) return telnet_->receive(bytes, door, line);
  between_.clear();
  telnet_->receive(bytes, between_, line);
  decoder_.decode(between_, door);
}

}  // namespace qpool::host
