// The filters between the door and the caller's line, each as the caller's side sees it: the
// telnet session, UTF-8 both ways and the home after a clear, alone and together, with sequences
// cut across the line's reads and the door's writes.
#include "host/caller_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/cp437.hpp"

namespace qpool::host {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What crosses each way through one stream, after its opening offer.
struct Line {
  explicit Line(CallerStreamSettings settings) : stream(settings) {
    Bytes opening;
    stream.start(opening);
    offer = text(opening);
  }
  // The door writes each chunk in turn; the result is what the line carries.
  std::string out(const std::vector<std::string>& chunks) {
    Bytes line;
    for (const std::string& chunk : chunks) stream.to_line(bytes(chunk), line);
    return text(line);
  }
  // The line delivers each chunk in its own read; the result is what the door takes, and the
  // answers the stream sends back are kept in `answers`.
  std::string in(const std::vector<std::string>& chunks) {
    Bytes door;
    Bytes line;
    for (const std::string& chunk : chunks) stream.from_line(bytes(chunk), door, line);
    answers = text(line);
    return text(door);
  }

  CallerStream stream;
  std::string offer;
  std::string answers;
};

constexpr CallerStreamSettings kTelnet{.telnet = true};
constexpr CallerStreamSettings kUtf8{.utf8 = true};
constexpr CallerStreamSettings kHome{.home_after_clear = true};

// Each chunk of `whole` one byte long, as a slow line may deliver it.
std::vector<std::string> byte_by_byte(std::string_view whole) {
  std::vector<std::string> chunks;
  for (const char c : whole) chunks.emplace_back(1, c);
  return chunks;
}

TEST(CallerStreamTest, PassesThroughOnlyWithEveryFilterOff) {
  EXPECT_TRUE(CallerStream({}).passes_through());
  EXPECT_FALSE(CallerStream(kTelnet).passes_through());
  EXPECT_FALSE(CallerStream(kUtf8).passes_through());
  EXPECT_FALSE(CallerStream(kHome).passes_through());
}

TEST(CallerStreamTest, WithEveryFilterOffBytesPassBothWaysAsTheyAre) {
  Line line({});
  const std::string every = "\x1b[2J\xFF\xFF\r\0\r\n\xC3\xA9\xDA\xC4"s;
  EXPECT_EQ(line.offer, "");
  EXPECT_EQ(line.out({every}), every);
  EXPECT_EQ(line.in({every}), every);
  EXPECT_EQ(line.answers, "");
}

// ---- telnet ----

TEST(CallerStreamTelnetTest, OffersEchoSuppressGoAheadAndBinaryBothWaysAtTheStart) {
  EXPECT_EQ(Line(kTelnet).offer,
            "\xFF\xFB\x01"     // WILL ECHO
            "\xFF\xFB\x03"     // WILL SUPPRESS-GO-AHEAD
            "\xFF\xFB\x00"     // WILL BINARY
            "\xFF\xFD\x00"s);  // DO BINARY
}

TEST(CallerStreamTelnetTest, DoublesEveryFFOnOutput) {
  struct Case {
    std::vector<std::string> chunks;
    std::string line;
  };
  const Case cases[] = {
      {{"TEAM \xFF"}, "TEAM \xFF\xFF"},
      {{"\xFF\xFF", "\xFF"}, "\xFF\xFF\xFF\xFF\xFF\xFF"},
      {{"\x1b[1;33m\xB3 \xFE\r\n"}, "\x1b[1;33m\xB3 \xFE\r\n"},
      {{"\r\0"s, "\r"}, "\r\0\r"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Line(kTelnet).out(c.chunks), c.line);
  }
}

TEST(CallerStreamTelnetTest, TakesOutCommandsAndSubnegotiationAndReadsEnterAsOneCR) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string door;
  };
  const Case cases[] = {
      {"FF FF is one FF",
       {"A\xFF\xFF"
        "B"},
       "A\xFF"
       "B"},
      {"FF FF across reads",
       {"A\xFF",
        "\xFF"
        "B"},
       "A\xFF"
       "B"},
      {"CR NUL",
       {"1\r\0"
        "2"s},
       "1\r2"},
      {"CR LF", {"1\r\n2"}, "1\r2"},
      {"lone CR", {"1\r2"}, "1\r2"},
      {"CR CR LF", {"\r\r\n"}, "\r\r"},
      {"CR, then NUL in the next read",
       {"1\r",
        "\0"
        "2"s},
       "1\r2"},
      {"CR, then LF in the next read", {"1\r", "\n2"}, "1\r2"},
      {"CR, a command, then LF", {"\r\xFF\xF1\n"}, "\r"},
      {"LF alone", {"a\nb"}, "a\nb"},
      {"NUL and a scan code", {"\0H"s}, "\0H"s},
      {"interrupt and are-you-there",
       {"A\xFF\xF4\xFF\xF6"
        "B"},
       "AB"},
      {"window size",
       {"A\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
        "B"s},
       "AB"},
      {"terminal type across reads",
       {"A\xFF\xFA\x18", "\x00xterm"s, "\xFF",
        "\xF0"
        "B"},
       "AB"},
      {"FF FF inside a subnegotiation",
       {"\xFF\xFA\x18\x00"
        "a\xFF\xFF"
        "b\xFF\xF0"
        "C"s},
       "C"},
      {"a subnegotiation byte by byte",
       byte_by_byte("1\xFF\xFA\x27\x00\x03USER\x01"
                    "dana\xFF\xF0"
                    "2"s),
       "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line(kTelnet);
    EXPECT_EQ(line.in(c.chunks), c.door);
    EXPECT_EQ(line.answers, "");
  }
}

// After the offer, the peer agrees, refuses, asks and offers; only the options the door keeps
// are taken up, everything else is refused, and what was already agreed is not answered again.
TEST(CallerStreamTelnetTest, AnswersThePeersRequests) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string answers;
  };
  const Case cases[] = {
      {"agrees to the offer", {"\xFF\xFD\x01\xFF\xFD\x03\xFF\xFD\x00\xFF\xFB\x00"s}, ""},
      {"WILL window size is refused", {"\xFF\xFB\x1F"}, "\xFF\xFE\x1F"},
      {"DO terminal type is refused", {"\xFF\xFD\x18"}, "\xFF\xFC\x18"},
      {"WILL echo is refused: the door echoes", {"\xFF\xFB\x01"}, "\xFF\xFE\x01"},
      {"WILL suppress-go-ahead is taken", {"\xFF\xFB\x03"}, "\xFF\xFD\x03"},
      {"WONT and DONT of what it never had", {"\xFF\xFC\x1F\xFF\xFE\x18"}, ""},
      {"DONT echo after DO echo", {"\xFF\xFD\x01", "\xFF\xFE\x01"}, "\xFF\xFC\x01"},
      {"a request across three reads", {"\xFF", "\xFB", "\x1F"}, "\xFF\xFE\x1F"},
      {"several in one read, keys between",
       {"1\xFF\xFB\x1F"
        "2\xFF\xFD\x18"
        "3"},
       "\xFF\xFE\x1F\xFF\xFC\x18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line(kTelnet);
    line.in(c.chunks);
    EXPECT_EQ(line.answers, c.answers);
  }
}

TEST(CallerStreamTelnetTest, KeysAroundNegotiationReachTheDoor) {
  Line line(kTelnet);
  EXPECT_EQ(line.in({"1\xFF\xFB\x1F"
                     "2\xFF\xFD\x18"
                     "3"}),
            "123");
}

// A subnegotiation up to the bound is taken out whole, however the line cuts it.
TEST(CallerStreamTelnetTest, StripsASubnegotiationAsLongAsTheBound) {
  Line line(kTelnet);
  const std::string body(TelnetSession::kSubnegotiationLimit, 'x');
  std::vector<std::string> chunks = {"1\xFF\xFA\x18"};
  for (std::size_t at = 0; at < body.size(); at += 4000) chunks.push_back(body.substr(at, 4000));
  chunks.push_back(
      "\xFF\xF0"
      "2");
  EXPECT_EQ(line.in(chunks), "12");
}

// A peer that never ends a subnegotiation: past the bound it is given up, and what the caller
// types after it reaches the door again; nothing of the first bound's bytes does.
TEST(CallerStreamTelnetTest, AnUnendedSubnegotiationIsGivenUpAtTheBound) {
  Line line(kTelnet);
  std::vector<std::string> chunks = {"1\xFF\xFA\x18"};
  std::size_t sent = 0;
  for (; sent < TelnetSession::kSubnegotiationLimit + 1000; sent += 4000) {
    chunks.emplace_back(4000, 'x');
  }
  const std::string door = line.in(chunks);
  EXPECT_EQ(door.substr(0, 1), "1");
  // The byte that reaches the bound goes with the subnegotiation; every later one comes through.
  EXPECT_EQ(door.size(), sent - TelnetSession::kSubnegotiationLimit);
  EXPECT_EQ(door.find_first_not_of('x', 1), std::string::npos);
  EXPECT_EQ(line.in({"Q"}), "Q");
}

// 64 KB of A, compressed by zlib to 85 bytes.
std::string inflating_to_64k() {
  return "\x78\xDA\xED\xC1\x81\x00\x00\x00\x00\x80\x20\xB6\xFD\xA5\x16\xA9\x0A"s +
         std::string(63, '\0') + "\x6A\x1E\x87\x03\xD0"s;
}

// Compression is the server's to start; a peer that marks its own bytes compressed does not make
// the door inflate a few bytes into megabytes of keys.
TEST(CallerStreamTelnetTest, BytesThePeerMarksCompressedAreNotInflatedIntoKeys) {
  Line line(kTelnet);
  const std::string door = line.in({"1\xFF\xFA\x56\xFF\xF0" + inflating_to_64k()});
  EXPECT_EQ(door.size(), 1u);
  EXPECT_EQ(door.substr(0, 1), "1");
  EXPECT_EQ(line.in({"2"}), "2");
}

// 3,000 requests IAC DO STATUS, compressed by zlib to 35 bytes.
std::string inflating_to_requests() {
  return "\x78\xDA\xED\xC2\xB1\x0D\x00\x00\x0C\x02\xA0\xC9\xFF\x2F\x36\xF6\x8F\x06\xC2\x9A\xA9"s +
         "\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xEA\xF7\x07\x43\xBA\x7D\x12"s;
}

// Nor does the door answer negotiations inside them: a few bytes would make it send kilobytes.
TEST(CallerStreamTelnetTest, RequestsThePeerMarksCompressedGetNoAnswers) {
  Line line(kTelnet);
  const std::string door = line.in({"1\xFF\xFA\x56\xFF\xF0" + inflating_to_requests()});
  EXPECT_EQ(door, "1");
  EXPECT_EQ(line.answers, "");
}

// ---- UTF-8 ----

TEST(CallerStreamUtf8Test, SendsCp437CharactersAsUtf8AndControlsAsThemselves) {
  struct Case {
    std::string door;
    std::string line;
  };
  const Case cases[] = {
      {"\xDA\xC4\xBF", "┌─┐"},
      {"\xC9\xCD\xBB\xBA\xC8\xBC", "╔═╗║╚╝"},
      {"\xB0\xB1\xB2\xDB", "░▒▓█"},
      {"CAF\x90 \x82\x87\x81\xA4", "CAFÉ éçüñ"},
      {"\x9C\x9E\xE1\xFD\xFF", "£₧ß²\u00A0"},
      {"\x1b[1;33m\r\n\x07\x08 \x08\x0C", "\x1b[1;33m\r\n\x07\x08 \x08\x0C"},
      {"\x7F~", "\x7F~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Line(kUtf8).out({c.door}), c.line);
  }
}

TEST(CallerStreamUtf8Test, TakesTheCallersUtf8AsCp437BytesOrNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string door;
  };
  const Case cases[] = {
      {"ASCII and controls", {"Picks 1 2 T\r\x08\x1b"}, "Picks 1 2 T\r\x08\x1b"},
      {"two bytes that CP437 has", {"é ñ £ ü"}, "\x82 \xA4 \x9C \x81"},
      {"three bytes that CP437 has", {"─░₧√"}, "\xC4\xB0\x9E\xFB"},
      {"characters CP437 lacks", {"a€bąc😀d"}, "abcd"},
      {"glyphs of control bytes", {"☺♂⌂"}, ""},
      {"stray continuation",
       {"\x80"
        "A\xBF"},
       "A"},
      {"lead cut short by ASCII",
       {"\xC3"
        "A\xE2\x94"
        "B"},
       "AB"},
      {"lead cut short by a lead", {"\xC3\xC3\xA9"}, "\x82"},
      {"overlong slash", {"\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF"}, ""},
      {"overlong e acute", {"\xE0\x83\xA9"}, ""},
      {"bytes that begin nothing",
       {"\xF8\x88\x80\x80\x80\xFE\xFF"
        "Z"},
       "Z"},
      {"surrogate and beyond U+10FFFF", {"\xED\xA0\x80\xF4\x90\x80\x80"}, ""},
      {"two bytes across reads", {"\xC3", "\xA9"}, "\x82"},
      {"three bytes across reads", {"\xE2", "\x94", "\x80"}, "\xC4"},
      {"cut short across reads", {"\xE2\x94", "A"}, "A"},
      {"four bytes across reads",
       {"\xF0\x9F",
        "\x98\x80"
        "A"},
       "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Line(kUtf8).in(c.chunks), c.door);
  }
}

// Every character of the upper half, typed as UTF-8, whole and a byte at a time.
TEST(CallerStreamUtf8Test, EveryCp437CharacterTypedComesBackAsItsByte) {
  std::string all;
  for (int byte = 0x80; byte <= 0xFF; ++byte) all += static_cast<char>(byte);
  const std::string typed = text::cp437_to_utf8(all);
  EXPECT_EQ(Line(kUtf8).in({typed}), all);
  EXPECT_EQ(Line(kUtf8).in(byte_by_byte(typed)), all);
}

// ---- home after a clear ----

TEST(CallerStreamHomeTest, SendsHomeAfterEveryClearWhereverTheDoorsWritesCutIt) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string line;
  };
  const std::string homed = "\x1b[2J\x1b[HMENU";
  const Case cases[] = {
      {"whole", {"\x1b[2JMENU"}, homed},
      {"after ESC", {"\x1b", "[2JMENU"}, homed},
      {"after [", {"\x1b[", "2JMENU"}, homed},
      {"after 2", {"\x1b[2", "J", "MENU"}, homed},
      {"byte by byte", byte_by_byte("\x1b[2JMENU"), homed},
      {"two clears", {"\x1b[2J\x1b[2J"}, "\x1b[2J\x1b[H\x1b[2J\x1b[H"},
      {"ESC before the clear", {"\x1b\x1b[2J"}, "\x1b\x1b[2J\x1b[H"},
      {"text and colour first", {"bye\x1b[0m\x1b[2J"}, "bye\x1b[0m\x1b[2J\x1b[H"},
      {"clear to end of line", {"\x1b[K\x1b[2K"}, "\x1b[K\x1b[2K"},
      {"other J sequences", {"\x1b[J\x1b[0J\x1b[22J\x1b[2;2J"}, "\x1b[J\x1b[0J\x1b[22J\x1b[2;2J"},
      {"a sequence cut off", {"\x1b[2", "K"}, "\x1b[2K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Line(kHome).out(c.chunks), c.line);
  }
}

TEST(CallerStreamHomeTest, HomesForUtf8CallersAndForNobodyByDefault) {
  EXPECT_EQ(Line(kUtf8).out({"\x1b[2J\xDA"}), "\x1b[2J\x1b[H┌");
  EXPECT_EQ(Line(kTelnet).out({"\x1b[2J"}), "\x1b[2J");
  EXPECT_EQ(Line({}).out({"\x1b[2J"}), "\x1b[2J");
}

// ---- together ----

TEST(CallerStreamTogetherTest, OutputIsHomedThenUtf8ThenTelnetEscaped) {
  EXPECT_EQ(Line({.telnet = true, .utf8 = true}).out({"\x1b[2", "J\xFF\xC4"}),
            "\x1b[2J\x1b[H\u00A0─");
  EXPECT_EQ(Line({.telnet = true, .home_after_clear = true}).out({"\x1b[2J\xFF"}),
            "\x1b[2J\x1b[H\xFF\xFF");
}

TEST(CallerStreamTogetherTest, InputIsTelnetFirstThenUtf8) {
  Line line({.telnet = true, .utf8 = true});
  // A NOP and a refused request inside an e acute, and Enter as CR LF.
  EXPECT_EQ(line.in({"\xC3\xFF\xF1", "\xA9\xFF\xFB\x1F\r\n"}), "\x82\r");
  EXPECT_EQ(line.answers, "\xFF\xFE\x1F");
  // FF FF is a byte that begins no UTF-8.
  EXPECT_EQ(line.in({"\xFF\xFF"
                     "A"}),
            "A");
}

}  // namespace
}  // namespace qpool::host
