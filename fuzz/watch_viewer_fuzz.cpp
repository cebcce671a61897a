// Any bytes from a node's watch socket as qpoolctl watch reads them, in reads of any size: the
// frames are the same however the stream is cut, and so is the reason a bad stream is given up;
// no frame is longer than its limit; a hello and a screen read back are the bytes they came from;
// and a screen drawn on an xterm is sent as text and escape sequences alone, never another
// control byte that the sysop's terminal would act on.
//
// The input is chunks: a byte whose low seven bits are the chunk's length (a hundred times that,
// when its top bit is set, so that a chunk may hold a whole screen), then the chunk's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "host/screen_render.hpp"
#include "host/terminal_caps.hpp"
#include "host/watch_frames.hpp"

namespace {

namespace watch = qpool::host::watch;
using qpool::fuzz::check;
using qpool::host::ScreenFrame;

struct Read {
  std::vector<watch::Frame> frames;
  bool bad = false;
  std::string error;
};

Read read_in(const std::vector<std::string_view>& chunks) {
  watch::FrameReader reader;
  Read read;
  for (std::string_view chunk : chunks) {
    reader.feed(chunk);
    while (auto frame = reader.next()) read.frames.push_back(std::move(*frame));
  }
  read.bad = reader.bad();
  read.error = reader.error();
  return read;
}

bool same(const Read& a, const Read& b) {
  if (a.bad != b.bad || a.error != b.error || a.frames.size() != b.frames.size()) return false;
  for (std::size_t i = 0; i < a.frames.size(); ++i) {
    if (a.frames[i].type != b.frames[i].type || a.frames[i].payload != b.frames[i].payload) {
      return false;
    }
  }
  return true;
}

// The payload of an encoded frame.
std::string payload_of(const std::string& frame) { return frame.substr(watch::kHeaderSize); }

const qpool::host::TerminalCaps& xterm() {
  static const qpool::host::TerminalCaps caps = qpool::host::TerminalCaps::load("xterm", -1);
  return caps;
}

void check_drawn(const std::string& out) {
  for (char c : out) {
    const auto byte = static_cast<std::uint8_t>(c);
    check(byte == 0x1B || (byte >= 0x20 && byte != 0x7F));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> chunks;
  std::string all;
  for (std::size_t at = 0; at < size;) {
    const std::uint8_t mark = data[at++];
    const std::size_t length = (mark & 0x7F) * ((mark & 0x80) != 0 ? 100 : 1);
    const std::size_t end = std::min(at + length, size);
    chunks.push_back(input.substr(at, end - at));
    all += chunks.back();
    at = end;
  }
  const Read cut = read_in(chunks);
  check(same(cut, read_in({all})));
  check(cut.bad == !cut.error.empty());
  std::optional<ScreenFrame> shown;
  for (const watch::Frame& frame : cut.frames) {
    check(frame.payload.size() <= watch::kMaxPayload);
    if (frame.type == watch::FrameType::HELLO) {
      const auto hello = watch::decode_hello(frame.payload);
      if (hello) check(frame.payload.starts_with(payload_of(watch::encode_hello(*hello))));
    } else if (frame.type == watch::FrameType::SCREEN) {
      const auto screen = watch::decode_screen(frame.payload);
      if (!screen) continue;
      check(payload_of(watch::encode_screen(*screen)) == frame.payload);
      std::string out;
      qpool::host::render_step(xterm(), {}, shown ? &*shown : nullptr, *screen, out);
      check_drawn(out);
      shown = *screen;
    } else if (frame.type == watch::FrameType::NOTICE) {
      check(frame.payload.size() <= watch::kMaxNotice);
    }
  }
  return 0;
}
