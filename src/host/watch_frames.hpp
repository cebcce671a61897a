#pragma once
// The frames between a headless node and the sysop's `qpoolctl watch`, on the node's Unix socket.
// Every frame is a small header and a payload:
//
//   offset  size  field
//   0       2     magic "QW"
//   2       1     version, 1
//   3       1     type (below)
//   4       4     payload length, little-endian, at most kMaxPayload
//   8       ...   payload
//
//   type        from     payload
//   1 HELLO     node     node id length (1), node id, caller's name length (1), caller's name
//                        (CP437): the first frame the node sends a watcher
//   2 SCREEN    node     cursor row (1), cursor column (1), then 25 rows of 80 cells, each cell
//                        its CP437 character (1) and its PC attribute (1): 4002 bytes
//   3 KEY       watcher  a BIOS key value, little-endian (2): scan code * 256 + ASCII
//   4 NOTICE    node     a line for the sysop at the watcher (ASCII), at most kMaxNotice bytes
//
// A frame of a known type whose payload does not fit it, a wrong magic or version, or a length
// past kMaxPayload makes the stream bad: the reader stops and the connection is dropped. A frame
// of a type this version does not know is passed over, so that a later version may add frames.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/screen_frame.hpp"

namespace qpool::host::watch {

inline constexpr char kMagic[2] = {'Q', 'W'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kScreenPayload = 2 + ScreenFrame::kRows * ScreenFrame::kCols * 2;
inline constexpr std::size_t kMaxPayload = 8192;
inline constexpr std::size_t kMaxNotice = 200;

enum class FrameType : std::uint8_t { HELLO = 1, SCREEN = 2, KEY = 3, NOTICE = 4 };

struct Hello {
  std::string node;
  std::string caller;
  bool operator==(const Hello&) const = default;
};

std::string encode_hello(const Hello& hello);
std::string encode_screen(const ScreenFrame& frame);
std::string encode_key(std::uint16_t key);
std::string encode_notice(std::string_view text);

struct Frame {
  FrameType type;
  std::string payload;
};

// Whole frames out of the bytes of a stream, however they were cut.
class FrameReader {
 public:
  void feed(std::span<const std::uint8_t> bytes);
  void feed(std::string_view bytes);
  // The next whole frame of a known type, checked; nullopt while more bytes are needed, or once
  // the stream is bad.
  std::optional<Frame> next();
  bool bad() const { return !error_.empty(); }
  // Why the stream is bad.
  const std::string& error() const { return error_; }
  // Bytes of a frame not yet whole are held: a stream that ends now was cut short.
  bool partial() const { return used_ < held_.size(); }

 private:
  bool check_header();
  bool fits(FrameType type, std::size_t length);
  void compact();

  std::string held_;
  std::size_t used_ = 0;
  std::string error_;
};

// The payloads of the frames, read back; nullopt for one that does not fit its type.
std::optional<Hello> decode_hello(std::string_view payload);
std::optional<ScreenFrame> decode_screen(std::string_view payload);
std::optional<std::uint16_t> decode_key(std::string_view payload);

}  // namespace qpool::host::watch
