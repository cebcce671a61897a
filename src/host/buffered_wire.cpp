#include "host/buffered_wire.hpp"

#include <poll.h>

#include <algorithm>

namespace qpool::host {

namespace {
// Output is sent once this much is held, even though the program has not waited yet: enough for
// a screen to leave in a write or two, little enough that a slow serial line has no more queued
// here than in its own kernel buffer.
constexpr std::size_t kSendAt = 4096;
// Output held this long while the program runs on without waiting is sent at the next step.
constexpr std::uint64_t kHoldMs = 2;
// The last output (before DTR drops, or when the wire goes) is given up once the line has taken
// nothing for this long: counted from the line's last move, so a line the door's drain has just
// waited on in vain is not waited on again. A line that moves is given this much in all.
constexpr std::uint64_t kLastOutputPatienceMs = 1'000;
constexpr std::uint64_t kLastOutputLimitMs = 10'000;
// The held output is compacted once this much of its front has left.
constexpr std::size_t kCompactAt = 4096;
// The modem lines may cost a system call; the driver reads them for every byte it sends, so a
// sample serves for this long. The carrier watch samples every half second.
constexpr std::uint64_t kSampleMs = 5;
}  // namespace

BufferedWire::BufferedWire(HostClock& clock, std::unique_ptr<LineWire> line,
                           CallerStreamSettings stream)
    : clock_(clock), line_(std::move(line)) {
  clock_.loop().add_before_wait(this, [this] { before_wait(); });
  watch_input();
  auto filters = std::make_unique<CallerStream>(stream);
  if (!filters->passes_through()) {
    stream_ = std::move(filters);
    stream_->start(out_);  // the telnet offer goes before anything the door sends
  }
}

BufferedWire::~BufferedWire() {
  send_all();
  watch_output(false);
  clock_.loop().remove_input(line_->wait_fd());
  clock_.loop().remove_before_wait(this);
}

// While the line is behind (the last flush left bytes), only what fits below kSendAt is taken:
// the rest stays in the UART's FIFO and the driver's ring, where the caller's XOFF and the CTS
// line still hold it, and leaves them as the line takes bytes.
std::size_t BufferedWire::send(std::span<const std::uint8_t> bytes) {
  if (line_->hung_up()) return bytes.size();  // gone: dropped, as a modem without carrier does
  std::size_t take = bytes.size();
  if (line_behind_) take = std::min(take, kSendAt - std::min(kSendAt, held()));
  if (take == 0) return 0;
  if (held() == 0) {
    held_since_ms_ = clock_.last_ms();
    moved_at_ms_ = held_since_ms_;
  }
  sent_since_step_ = true;
  if (stream_) {
    stream_->to_line(bytes.first(take), out_);
  } else {
    out_.insert(out_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
  }
  if (held() >= kSendAt) flush();
  return take;
}

// A line that is behind is tried again when a wait finds it writable, not at every step.
void BufferedWire::step() {
  took_at_last_step_ = sent_since_step_;
  sent_since_step_ = false;
  if (held() != 0 && !line_behind_ && clock_.last_ms() - held_since_ms_ >= kHoldMs) flush();
}

void BufferedWire::flush() {
  if (!line_behind_) send_held();
}

void BufferedWire::send_held() {
  if (held() == 0) return;
  while (held() != 0) {
    const std::size_t n = line_->send(std::span(out_).subspan(out_sent_));
    if (n == 0) break;
    for (std::size_t i = out_sent_; i < out_sent_ + n; ++i) {
      sent_state_ = text::after_byte(sent_state_, out_[i]);
    }
    out_sent_ += n;
    moved_at_ms_ = clock_.last_ms();
  }
  if (held() == 0 || line_->hung_up()) {
    out_.clear();
    out_sent_ = 0;
  } else if (out_sent_ >= kCompactAt) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(out_sent_));
    out_sent_ = 0;
  }
  held_since_ms_ = clock_.last_ms();
  line_behind_ = held() != 0;
  watch_output(line_behind_);
}

void BufferedWire::purge_unsent() {
  std::size_t keep = out_sent_;
  for (text::EscapeState at = sent_state_; at != text::EscapeState::OUTSIDE && keep < out_.size();
       ++keep) {
    at = text::after_byte(at, out_[keep]);
  }
  out_.resize(keep);
  if (held() == 0) {
    out_.clear();
    out_sent_ = 0;
  }
}

// Waits for the line to take everything, while it moves and for a while at most.
void BufferedWire::send_all() {
  send_held();
  const std::uint64_t limit = clock_.now_ms() + kLastOutputLimitMs;
  while (held() != 0 && !line_->hung_up() && clock_.now_ms() < limit &&
         clock_.last_ms() - moved_at_ms_ < kLastOutputPatienceMs) {
    pollfd p{line_->send_fd(), POLLOUT, 0};
    ::poll(&p, 1, 100);
    clock_.now_ms();
    send_held();
  }
}

void BufferedWire::watch_output(bool on) {
  clock_.loop().watch_output(line_->send_fd(), on, [this] { send_held(); });
}

void BufferedWire::watch_input() {
  if (watching_input_) return;
  watching_input_ = true;
  // The block is read as the wait finds the line readable (while RTS lets bytes in), so that a
  // hang-up is known at once, even to a door that reads no key for a while (a pause).
  clock_.loop().add_input(line_->wait_fd(), [this] {
    readable_ = true;
    watching_input_ = false;
    clock_.loop().remove_input(line_->wait_fd());
    if (rts_) take_block();
  });
}

// The UART takes at most a FIFO's worth at a step, so a block read ahead may still hold bytes
// when the door goes to wait, with nothing on the line left to wake it: while the UART keeps
// taking them the wait only looks at the line and returns. A UART that took nothing since the
// last wait (its FIFO full and unread, or RTS low) is left to sleep.
void BufferedWire::before_wait() {
  flush();
  const bool more = in_next_ < in_end_ || (readable_ && !line_->hung_up());
  if (more && rts_ && took_since_wait_) clock_.loop().wake_now();
  took_since_wait_ = false;
}

void BufferedWire::set_rts(bool on) {
  rts_ = on;
  line_->set_rts(on);
}

std::size_t BufferedWire::receive(std::span<std::uint8_t> room) {
  if (room.empty() || !rts_) return 0;
  take_block();
  const std::size_t n = std::min(room.size(), in_end_ - in_next_);
  std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(in_next_), n, room.begin());
  in_next_ += n;
  if (n != 0) took_since_wait_ = true;
  return n;
}

// The next block, once the last one has been taken and the line has bytes (or its end) to give.
// A block the stream leaves nothing of (a caller's telnet negotiation) is followed by the next at
// once, a few at most: the rest of a flood is read at the next turn, and the wait does not sleep
// on bytes the line still holds.
void BufferedWire::take_block() {
  constexpr int kBlocksAtOnce = 16;
  for (int i = 0; i < kBlocksAtOnce && in_next_ == in_end_ && readable_ && !line_->hung_up(); ++i) {
    in_next_ = 0;
    if (read_block() < in_.size() && !line_->hung_up()) {
      readable_ = false;  // drained: wait for the next bytes
      watch_input();
    }
  }
  if (in_next_ == in_end_ && readable_ && !line_->hung_up()) clock_.loop().wake_now();
}

// Reads a block from the line into in_ and gives how many bytes the line gave: the stream may
// leave fewer for the door (telnet's commands taken out, a UTF-8 character one byte), never more.
// Its answers to the caller's side go out at once.
std::size_t BufferedWire::read_block() {
  if (!stream_) return in_end_ = line_->receive(in_);
  raw_in_.resize(in_.size());
  const std::size_t got = line_->receive(raw_in_);
  decoded_.clear();
  const std::size_t answers_before = out_.size();
  stream_->from_line(std::span(raw_in_).first(got), decoded_, out_);
  in_end_ = std::min(decoded_.size(), in_.size());
  std::copy_n(decoded_.begin(), in_end_, in_.begin());
  if (out_.size() != answers_before && !line_behind_) flush();
  return got;
}

pc::ModemLines BufferedWire::modem_lines() {
  const std::uint64_t now = clock_.last_ms();
  if (!sampled_ || now - sampled_at_ms_ >= kSampleMs || line_->hung_up()) {
    sample_ = line_->modem_lines();
    sampled_at_ms_ = now;
    sampled_ = true;
  }
  return sample_;
}

// The output before a hang-up reaches the caller first.
void BufferedWire::set_dtr(bool on) {
  if (!on) send_all();
  line_->set_dtr(on);
  sampled_ = false;
}

void BufferedWire::hang_up() {
  line_->hang_up();
  sampled_ = false;
}

}  // namespace qpool::host
