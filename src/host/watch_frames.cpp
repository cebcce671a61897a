/*
 * Turns hellos, screens, keys and notices into framed bytes, and takes such frames back out of a
 * stream. The encoders put a payload behind header(). On the reading side feed() appends to held_,
 * next() moves used_ past a frame once it is whole, and the decoders take its payload apart. An
 * error sticks: once error_ is set, feed() ignores its bytes and next() returns nothing.
 */
#include "host/watch_frames.hpp"

namespace qpool::host::watch {

namespace {

std::string header(FrameType type, std::size_t length) {
  std::string out(kMagic, 2);
  out += static_cast<char>(kVersion);
  out += static_cast<char>(type);
  // Lowest byte first: a screen's 4002 (0FA2h) goes out as A2 0F 00 00.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((length >> shift) & 0xFF);
  return out;
}

std::string frame(FrameType type, std::string_view payload) {
  return header(type, payload.size()) + std::string(payload);
}

// A text of at most 255 bytes with its length before it.
void append_short_text(std::string& out, std::string_view text) {
  text = text.substr(0, 255);
  out += static_cast<char>(text.size());
  out += text;
}

// Takes one text off the front of `payload`, so calls in a row read successive texts. The result
// points into the caller's bytes, and on failure `payload` is left as it was.
std::optional<std::string_view> read_short_text(std::string_view& payload) {
  if (payload.empty()) return std::nullopt;
  const std::size_t length = static_cast<std::uint8_t>(payload[0]);
  if (payload.size() < 1 + length) return std::nullopt;
  const std::string_view text = payload.substr(1, length);
  payload.remove_prefix(1 + length);
  return text;
}

std::uint8_t byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

}  // namespace

std::string encode_hello(const Hello& hello) {
  std::string payload;
  append_short_text(payload, hello.node);
  append_short_text(payload, hello.caller);
  return frame(FrameType::HELLO, payload);
}

std::string encode_screen(const ScreenFrame& screen) {
  std::string out = header(FrameType::SCREEN, kScreenPayload);
  out.reserve(kHeaderSize + kScreenPayload);
  out += static_cast<char>(screen.cursor_row);
  out += static_cast<char>(screen.cursor_col);
  for (const pc::Cell& cell : screen.cells) {
    out += static_cast<char>(cell.ch);
    out += static_cast<char>(cell.attr);
  }
  return out;
}

std::string encode_key(std::uint16_t key) {
  // Low byte first: 3B00h goes out as 00 3B.
  const char payload[2] = {static_cast<char>(key & 0xFF), static_cast<char>(key >> 8)};
  return frame(FrameType::KEY, std::string_view(payload, 2));
}

std::string encode_notice(std::string_view text) {
  return frame(FrameType::NOTICE, text.substr(0, kMaxNotice));
}

void FrameReader::feed(std::span<const std::uint8_t> bytes) {
  feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void FrameReader::feed(std::string_view bytes) {
  if (!bad()) held_.append(bytes);
}

bool FrameReader::check_header() {
  if (held_[used_] != kMagic[0] || held_[used_ + 1] != kMagic[1]) {
    error_ = "not a watch frame";
  } else if (byte_at(held_, used_ + 2) != kVersion) {
    error_ = "watch frames of version " + std::to_string(byte_at(held_, used_ + 2)) +
             ", this is version " + std::to_string(kVersion);
  }
  return !bad();
}

// The payload a frame of a known type must have.
bool FrameReader::fits(FrameType type, std::size_t length) {
  switch (type) {
    case FrameType::HELLO:
      // Two empty texts still have their length bytes; whether the texts fit the payload is left
      // to decode_hello().
      return length >= 2;
    case FrameType::SCREEN:
      return length == kScreenPayload;
    case FrameType::KEY:
      return length == 2;
    case FrameType::NOTICE:
      return length <= kMaxNotice;
  }
  return true;
}

std::optional<Frame> FrameReader::next() {
  while (!bad() && held_.size() - used_ >= kHeaderSize) {
    if (!check_header()) return std::nullopt;
    std::size_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | byte_at(held_, used_ + 4 + i);
    // Checked before waiting for the payload, so a huge length is refused instead of making held_
    // grow towards it.
    if (length > kMaxPayload) {
      error_ = "a watch frame of " + std::to_string(length) + " bytes";
      return std::nullopt;
    }
    // Nothing is consumed yet, so the next call starts at this same header.
    if (held_.size() - used_ < kHeaderSize + length) return std::nullopt;
    const auto type = static_cast<FrameType>(byte_at(held_, used_ + 3));
    std::string payload = held_.substr(used_ + kHeaderSize, length);
    used_ += kHeaderSize + length;
    // The payload was copied out first because this may erase its bytes. The frame is already
    // consumed here, so an unknown type needs no more than another turn of the loop.
    compact();
    if (type < FrameType::HELLO || type > FrameType::NOTICE) continue;  // a later version's
    if (!fits(type, length)) {
      error_ = "a watch frame of type " + std::to_string(static_cast<int>(type)) + " and " +
               std::to_string(length) + " bytes";
      return std::nullopt;
    }
    return Frame{type, std::move(payload)};
  }
  return std::nullopt;
}

// Erasing moves the bytes behind, so it waits until all are read or 4096 have been passed: after
// one screen frame (4010 bytes) with more behind it used_ stays, after a second (8020) the front
// is erased.
void FrameReader::compact() {
  if (used_ < 4096 && used_ < held_.size()) return;
  held_.erase(0, used_);
  used_ = 0;
}

std::optional<Hello> decode_hello(std::string_view payload) {
  const auto node = read_short_text(payload);
  // Read only after the node, whose reading moved `payload` on to this text.
  const auto caller = node ? read_short_text(payload) : std::nullopt;
  if (!caller) return std::nullopt;
  return Hello{std::string(*node), std::string(*caller)};
}

std::optional<ScreenFrame> decode_screen(std::string_view payload) {
  if (payload.size() != kScreenPayload) return std::nullopt;
  ScreenFrame screen;
  screen.cursor_row = byte_at(payload, 0);
  screen.cursor_col = byte_at(payload, 1);
  if (screen.cursor_row >= ScreenFrame::kRows || screen.cursor_col >= ScreenFrame::kCols) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < screen.cells.size(); ++i) {
    // Cells follow the two cursor bytes: cell 81 (row 1, column 1) is at 164 and 165.
    screen.cells[i] = {byte_at(payload, 2 + 2 * i), byte_at(payload, 3 + 2 * i)};
  }
  return screen;
}

std::optional<std::uint16_t> decode_key(std::string_view payload) {
  if (payload.size() != 2) return std::nullopt;
  return static_cast<std::uint16_t>(byte_at(payload, 0) | byte_at(payload, 1) << 8);
}

}  // namespace qpool::host::watch
