// The frames between a node and its watchers: each frame read back as it was written, however the
// stream is cut, and a bad stream stopped at the bad frame, never read past it.
#include "host/watch_frames.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qpool::host::watch {
namespace {

ScreenFrame sample_screen() {
  ScreenFrame screen;
  for (std::size_t i = 0; i < screen.cells.size(); ++i) {
    // The two bytes of a cell step at different rates, so a cell read from the wrong place shows:
    // cell 300 holds 300 % 256 = 44 and 2100 % 256 = 52.
    screen.cells[i] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i * 7 % 256)};
  }
  // Row 24 is the last one taken: decode_screen() refuses 25, as a later test checks.
  screen.cursor_row = 24;
  screen.cursor_col = 79;
  return screen;
}

// The last key follows a notice of variable length, so a reader that misjudges where the notice
// ends fails on that key.
std::string all_kinds() {
  return encode_hello({"3", "DANA WHITLOCK"}) + encode_screen(sample_screen()) +
         encode_key(0x4200) + encode_notice("F5 is refused") + encode_key(0x1E61);
}

// Takes the frames in the order all_kinds() writes them. A failed ASSERT leaves this helper alone,
// not the test that called it.
void expect_all_kinds(FrameReader& reader) {
  auto hello = reader.next();
  ASSERT_TRUE(hello && hello->type == FrameType::HELLO);
  EXPECT_EQ(decode_hello(hello->payload), (Hello{"3", "DANA WHITLOCK"}));
  auto screen = reader.next();
  ASSERT_TRUE(screen && screen->type == FrameType::SCREEN);
  EXPECT_EQ(decode_screen(screen->payload), sample_screen());
  auto f8 = reader.next();
  ASSERT_TRUE(f8 && f8->type == FrameType::KEY);
  EXPECT_EQ(decode_key(f8->payload), 0x4200);
  auto notice = reader.next();
  ASSERT_TRUE(notice && notice->type == FrameType::NOTICE);
  EXPECT_EQ(notice->payload, "F5 is refused");
  auto a = reader.next();
  ASSERT_TRUE(a);
  EXPECT_EQ(decode_key(a->payload), 0x1E61);
  // An empty next() may mean the end, a bad stream or a frame still incomplete; the two checks
  // after it rule out the last two.
  EXPECT_FALSE(reader.next());
  EXPECT_FALSE(reader.bad());
  EXPECT_FALSE(reader.partial());
}

TEST(WatchFrames, EveryKindIsReadBackAsWritten) {
  FrameReader reader;
  reader.feed(all_kinds());
  expect_all_kinds(reader);
}

TEST(WatchFrames, AStreamCutAnywhereGivesTheSameFrames) {
  const std::string bytes = all_kinds();
  // A header is eight bytes (two of magic, version, type, four of length), so 7, 8 and 9 end the
  // first piece just before, at and just after the header of the hello.
  for (std::size_t cut : {1UL, 3UL, 7UL, 8UL, 9UL, 100UL, 4009UL}) {
    FrameReader reader;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < bytes.size(); at += cut) {
      // substr() stops at the end of the bytes, so the last piece may be shorter than the cut.
      reader.feed(std::string_view(bytes).substr(at, cut));
      while (auto frame = reader.next()) frames.push_back(*frame);
    }
    // The frames gathered are encoded again into one stream, so the same expectations serve for a
    // cut stream as for a whole one.
    FrameReader whole;
    for (const Frame& frame : frames) {
      whole.feed(frame.type == FrameType::SCREEN   ? encode_screen(*decode_screen(frame.payload))
                 : frame.type == FrameType::KEY    ? encode_key(*decode_key(frame.payload))
                 : frame.type == FrameType::NOTICE ? encode_notice(frame.payload)
                                                   : encode_hello(*decode_hello(frame.payload)));
    }
    ASSERT_EQ(frames.size(), 5u) << cut;
    expect_all_kinds(whole);
  }
}

// A frame as a peer might send it: any magic, version, type and length before the payload.
std::string raw(std::string_view magic, char version, char type, std::uint32_t length,
                std::string_view payload) {
  std::string out(magic);
  out += version;
  out += type;
  // The length goes low byte first: 3 becomes 03 00 00 00. It is not taken from the payload, so a
  // case can claim more than it sends.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((length >> shift) & 0xFF);
  return out + std::string(payload);
}

// The bytes are a std::string because headers hold zero bytes, at which a C string would end.
struct BadStream {
  const char* name;
  std::string bytes;
};

// A bad frame stops the reader: the key after it is never read.
TEST(WatchFrames, ABadFrameStopsTheStream) {
  // The two oversized lengths come without their payload: the reader must refuse them on the
  // header, not wait for bytes to come.
  const BadStream cases[] = {
      {"wrong magic", raw("QX", 1, 3, 2, "\x00\x42")},
      {"wrong version", raw("QW", 2, 3, 2, "\x00\x42")},
      {"a length past the limit", raw("QW", 1, 3, kMaxPayload + 1, "")},
      {"a length of four gigabytes", raw("QW", 1, 2, 0xFFFFFFFF, "")},
      {"a key of three bytes", raw("QW", 1, 3, 3, "abc")},
      {"a screen one byte short",
       raw("QW", 1, 2, kScreenPayload - 1, std::string(kScreenPayload - 1, '\0'))},
      {"a notice past its limit",
       raw("QW", 1, 4, kMaxNotice + 1, std::string(kMaxNotice + 1, 'n'))},
  };
  for (const BadStream& bad : cases) {
    FrameReader reader;
    reader.feed(bad.bytes + encode_key(0x1E61));
    EXPECT_FALSE(reader.next()) << bad.name;
    EXPECT_TRUE(reader.bad()) << bad.name;
    EXPECT_FALSE(reader.error().empty()) << bad.name;
    // A good frame in a later feed does not revive the reader: once bad, it stays so.
    reader.feed(encode_key(0x1E61));
    EXPECT_FALSE(reader.next()) << bad.name;
  }
}

TEST(WatchFrames, AScreenWithItsCursorOffTheScreenIsRefused) {
  // Without its header the payload starts at the cursor's row, so the 25 lands just past the last
  // row.
  std::string payload = encode_screen(sample_screen()).substr(kHeaderSize);
  payload[0] = 25;
  EXPECT_FALSE(decode_screen(payload));
  EXPECT_FALSE(
      decode_hello(std::string("\x05"
                               "ab",
                               3)));
}

TEST(WatchFrames, ATruncatedFrameWaitsAndIsSeenAsCutShort) {
  const std::string key = encode_key(0x4200);
  FrameReader reader;
  // A key's frame is ten bytes, eight of header and two of payload; nine leave it one byte short.
  reader.feed(key.substr(0, 9));
  EXPECT_FALSE(reader.next());
  EXPECT_FALSE(reader.bad());
  EXPECT_TRUE(reader.partial());
  reader.feed(key.substr(9));
  EXPECT_TRUE(reader.next());
  EXPECT_FALSE(reader.partial());
}

TEST(WatchFrames, AFrameOfALaterVersionsTypeIsPassedOver) {
  FrameReader reader;
  // Type 9 is unknown but its length is good, so its three bytes are skipped and the same next()
  // returns the key. An unknown version, by contrast, stops the stream.
  reader.feed(raw("QW", 1, 9, 3, "abc") + encode_key(0x4400));
  const auto frame = reader.next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(decode_key(frame->payload), 0x4400);
}

}  // namespace
}  // namespace qpool::host::watch
