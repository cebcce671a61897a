// Any bytes from the caller's line through the caller's stream, in reads of any size: telnet
// commands, subnegotiations ended or not, UTF-8 whole, cut or malformed. The door never gets more
// bytes than the line carried (nothing inflates into keys), a stream with only the home after a
// clear hands the door the line's bytes as they are, every answer to the peer is a whole
// negotiation (IAC, WILL/WONT/DO/DONT, an option) and never more than the peer sent, and the reads'
// sizes change nothing unless the peer marked its bytes compressed. The door's output through the
// same stream is the same however it is cut, too.
//
// The first byte chooses the filters (bit 0 telnet, bit 1 UTF-8, bit 2 home after a clear). Then
// chunks: a byte whose low six bits are the chunk's length, and the chunk's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "host/caller_stream.hpp"
#include "telnet_checks.hpp"

namespace {

using qpool::host::CallerStream;
using qpool::host::CallerStreamSettings;
using Bytes = std::vector<std::uint8_t>;
using qpool::fuzz::check;
using qpool::fuzz::check_answers;
using qpool::fuzz::marks_compression;

struct Through {
  Bytes door;
  Bytes answers;
  Bytes line;
};

Through through_in_chunks(CallerStreamSettings settings, const std::vector<Bytes>& chunks) {
  CallerStream stream(settings);
  Through result;
  for (const Bytes& chunk : chunks) {
    stream.from_line(chunk, result.door, result.answers);
    stream.to_line(chunk, result.line);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const CallerStreamSettings settings{.telnet = (data[0] & 1) != 0,
                                      .utf8 = (data[0] & 2) != 0,
                                      .home_after_clear = (data[0] & 4) != 0};
  std::vector<Bytes> chunks;
  Bytes all;
  for (std::size_t at = 1; at < size;) {
    const std::size_t length = data[at++] & 0x3F;
    const std::size_t end = at + length < size ? at + length : size;
    chunks.emplace_back(data + at, data + end);
    all.insert(all.end(), data + at, data + end);
    at = end;
  }
  const Through cut = through_in_chunks(settings, chunks);
  const Through whole = through_in_chunks(settings, {all});
  check(cut.door.size() <= all.size());
  check_answers(cut.answers);
  check(cut.answers.size() <= all.size());
  check(cut.line == whole.line);
  if (!settings.telnet) check(cut.answers.empty());
  if (!settings.telnet && !settings.utf8) check(cut.door == all);
  if (!marks_compression(all)) {
    check(cut.door == whole.door);
    check(cut.answers == whole.answers);
  }
  return 0;
}
