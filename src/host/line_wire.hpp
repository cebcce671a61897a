#pragma once
// The Linux lines a caller can arrive on, as wires of the PC's serial port: a tty (a serial
// device with or without modem lines) and a stream (a socket, or a pair of descriptors such as
// the door's standard input and output). Each also tells the host how to wait for it: the
// descriptor that becomes readable when bytes or a hang-up arrive, and whether a dropped carrier
// shows there by itself or must be sampled.
#include <termios.h>

#include <memory>
#include <string>

#include "disk/unique_fd.hpp"
#include "pc/wire.hpp"

namespace qpool::host {

class LineWire : public pc::Wire {
 public:
  // Readable when bytes arrive or the other side hangs up.
  virtual int wait_fd() const = 0;
  // Writable when the line can take more bytes.
  virtual int send_fd() const = 0;
  // False for a line whose carrier can drop without anything arriving on `wait_fd` (a modem's
  // DCD): the door must sample it on the clock.
  virtual bool hang_up_wakes() const = 0;
  // True once the other side is known to be gone (end of file, a hang-up, a broken pipe).
  virtual bool hung_up() const = 0;
  // The host learned by other means (SIGHUP) that the caller is gone: the carrier drops.
  virtual void hang_up() = 0;
};

// A serial device. Input and output processing are switched off (no echo, no canonical mode, no
// CR/LF translation, no tty flow control); speed and character format stay as the BBS set them.
// The device's settings are given back when the wire is destroyed.
class TtyWire : public LineWire {
 public:
  // Opens `path`; on failure returns null and puts the reason in `error`.
  static std::unique_ptr<TtyWire> open(const std::string& path, std::string& error);
  ~TtyWire() override;

  std::size_t send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> room) override;
  pc::ModemLines modem_lines() override;
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  int wait_fd() const override { return fd_.get(); }
  int send_fd() const override { return fd_.get(); }
  bool hang_up_wakes() const override { return !has_modem_lines_; }
  bool has_modem() const override { return has_modem_lines_; }
  bool hung_up() const override { return hung_up_; }
  void hang_up() override { hung_up_ = true; }

 private:
  TtyWire(disk::UniqueFd fd, const termios& saved, bool has_modem_lines);
  void set_line(int bit, bool on);
  void note_error(int error);

  disk::UniqueFd fd_;
  termios saved_{};
  bool has_modem_lines_;
  bool hung_up_ = false;
};

// The caller's serial device, opened as a TtyWire; when it cannot be, standard error says which
// and why, and the result is null.
std::unique_ptr<TtyWire> open_callers_line(const std::string& path);

// A byte stream: a socket, or a descriptor to read and one to write. Its carrier is on until the
// peer hangs up; CTS and DSR are always on. Dropping DTR closes the line. The descriptors are
// not closed by the wire unless it was given them to own. End of file on it is said on standard
// error, once. A terminal or a pipe shared with the BBS (standard input and output) is opened again
// through /proc for the wire's own use, so that it can be read and written without blocking while
// the BBS's descriptor keeps its flags: a screen then leaves in one write, not in pieces small
// enough that a blocking write could never stall.
class StreamWire : public LineWire {
 public:
  StreamWire(int in_fd, int out_fd, bool owned);
  ~StreamWire() override;

  std::size_t send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> room) override;
  pc::ModemLines modem_lines() override;
  void set_dtr(bool on) override;
  void set_rts(bool) override {}
  bool has_modem() const override { return false; }
  int wait_fd() const override { return in_fd_; }
  int send_fd() const override { return out_fd_; }
  bool hang_up_wakes() const override { return true; }
  bool hung_up() const override { return hung_up_; }
  void hang_up() override { hung_up_ = true; }

 private:
  void note_error(int error);
  void note_end_of_file();

  int in_fd_;
  int out_fd_;
  bool owned_;
  bool reopened_ = false;  // in_fd_ and out_fd_ are the wire's own, opened without blocking
  int named_in_fd_;        // the descriptor the line was given as, for what is said of it
  bool in_is_socket_;
  bool out_is_socket_;
  bool hung_up_ = false;
  bool closed_ = false;
};

// A terminal on standard input or output handed over as the caller's line (a BBS's pty is in its
// cooked default: echo, canonical lines, CR to LF): raw while this lives, given back after. The
// change takes effect at once, so keys the caller typed ahead are kept.
class RawTerminal {
 public:
  explicit RawTerminal(int fd);  // does nothing when `fd` is not a terminal
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  bool changed_ = false;
  termios saved_{};
};

}  // namespace qpool::host
