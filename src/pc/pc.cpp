#include "pc/pc.hpp"

#include <algorithm>

#include "text/until_nul.hpp"

namespace qpool::pc {

namespace {
constexpr std::uint64_t kRenderIntervalMs = 20;
// A handler that enables interrupts again may be interrupted by the next request, as on a PC;
// deliveries nest this deep at most, so a request raised by every handler cannot grow the stack
// without end. The requests left wait in the controller for the outer delivery.
constexpr int kMostNestedDeliveries = 5;
constexpr int kTimerLine = 0;  // the timer's request line on the interrupt controller
}  // namespace

Pc::Pc(Clock& clock, SysopConsole& console)
    : clock_(clock),
      console_(console),
      video_([this] { console_.beep(); }),
      keyboard_([this] { console_.beep(); }),
      ansi_(vectors_),
      pit_([this](bool on, unsigned hz) { console_.tone(on, hz); }) {
  install_builtin_services();
  video_.set_interrupt([this](Regs& r) { int86(kVideoVector, r); });
  pit_.skip_to(clock_.now_ms());
  map_ports(Pic8259::kCommandPort, Pic8259::kMaskPort, pic_);
  map_ports(Pit8254::kChannel0Port, Pit8254::kModePort, pit_);
  map_ports(Pit8254::kSpeakerPort, Pit8254::kSpeakerPort, pit_);
}

void Pc::install_builtin_services() {
  vectors_.set(kTimerVector, [this](Regs& r) { timer_service(r); });
  vectors_.set(kVideoVector, [this](Regs& r) { video_.bios_service(r); });
  vectors_.set(kKeyboardVector, [this](Regs& r) { keyboard_service(r); });
  vectors_.set(kDosVector, [this](Regs& r) { dos_service(r); });
  // Vector 14h holds the BIOS serial service: it knows no FOSSIL function and leaves AX as it
  // was, which is how a door learns that no FOSSIL driver is loaded. Vector 23h is an IRET.
}

void Pc::timer_service(Regs&) {
  ++bios_tick_count_;
  outp(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
}

// A program that asks the keyboard has done what it had to do for now: the devices catch up.
void Pc::keyboard_service(Regs& regs) {
  lines_.flush_when_idle();
  time_step_due_ = true;
  service();
  if (regs.ah() == bios_keyboard::kReadKey) {
    while (!keyboard_.waiting()) give_up_time_slice();
    regs.ax = keyboard_.read();
  } else if (regs.ah() == bios_keyboard::kKeyWaiting) {
    regs.zero = !keyboard_.waiting();
    if (!regs.zero) regs.ax = keyboard_.peek();
  }
}

void Pc::dos_service(Regs& regs) {
  switch (regs.ah()) {
    case dos::kDisplayChar: {
      const std::uint8_t byte = regs.dl();
      console_.dos_display(byte);
      ansi_.put(byte);
      break;
    }
    case dos::kWriteHandle:
      if (regs.bx == dos::kStandardOutput || regs.bx == dos::kStandardError) {
        console_.dos_output(regs.data);
        for (std::uint8_t byte : regs.data) ansi_.put(byte);
        regs.ax = static_cast<std::uint16_t>(regs.data.size());
        regs.carry = false;
      } else {
        regs.ax = dos::kInvalidHandle;  // files are reached through the standard library
        regs.carry = true;
      }
      break;
    case dos::kExec:
      exec_program(regs);
      break;
    default:
      break;
  }
}

// While the program runs the machine waits on its clock, as it does for a key; the program
// itself has the console, so no key is taken from it and nothing is drawn on it.
void Pc::exec_program(Regs& regs) {
  const auto text = [](std::span<const std::uint8_t> bytes) {
    return std::string(text::until_nul(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  };
  if (regs.al() != dos::kLoadAndExecute ||
      !programs_->start_program(text(regs.data), text(regs.tail))) {
    regs.ax = dos::kFileNotFound;
    regs.carry = true;
    return;
  }
  while (programs_->program_running()) {
    step_while_program_runs();
    clock_.wait_until(next_wake_ms());
  }
  step_while_program_runs();  // the ticks that fell by its end, and what the line brought
  time_step_due_ = true;      // the machine's next step reads the clock afresh
  regs.carry = false;
}

// Part of the machine's own step, under the same guard: a port access in a handler does not
// step the machine again.
void Pc::step_while_program_runs() {
  if (servicing_) return;
  servicing_ = true;
  deliver_ticks(clock_.now_ms());
  for (const auto& step : device_steps_) step.run();
  deliver_interrupts();
  servicing_ = false;
}

void Pc::bios_set_cursor(int row, int col) {
  Regs regs;
  regs.ax = request(bios_video::kSetCursor);
  regs.dx = Regs::pair(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
  int86(kVideoVector, regs);
}

std::pair<int, int> Pc::bios_read_cursor() {
  Regs regs;
  regs.ax = request(bios_video::kReadCursor);
  int86(kVideoVector, regs);
  return {regs.dh(), regs.dl()};
}

void Pc::bios_scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right) {
  Regs regs;
  regs.ax = Regs::pair(bios_video::kScrollUp, static_cast<std::uint8_t>(lines));
  regs.bx = Regs::pair(attr, 0);
  regs.cx = Regs::pair(static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(left));
  regs.dx = Regs::pair(static_cast<std::uint8_t>(bottom), static_cast<std::uint8_t>(right));
  int86(kVideoVector, regs);
}

void Pc::bios_write_char_attr(std::uint8_t ch, std::uint8_t attr) {
  Regs regs;
  regs.ax = Regs::pair(bios_video::kWriteCharAttr, ch);
  regs.bx = attr;
  regs.cx = 1;
  int86(kVideoVector, regs);
}

void Pc::bios_teletype(std::uint8_t ch) {
  Regs regs;
  regs.ax = Regs::pair(bios_video::kTeletype, ch);
  int86(kVideoVector, regs);
}

bool Pc::bios_key_waiting() {
  Regs regs;
  regs.ax = request(bios_keyboard::kKeyWaiting);
  int86(kKeyboardVector, regs);
  return !regs.zero;
}

std::uint16_t Pc::bios_read_key() {
  Regs regs;
  regs.ax = request(bios_keyboard::kReadKey);
  int86(kKeyboardVector, regs);
  return regs.ax;
}

void Pc::dos_display_char(std::uint8_t ch) {
  Regs regs;
  regs.ax = request(dos::kDisplayChar);
  regs.dx = ch;
  int86(kDosVector, regs);
}

std::uint16_t Pc::dos_write_handle(std::uint16_t handle, std::span<const std::uint8_t> bytes) {
  Regs regs;
  regs.ax = request(dos::kWriteHandle);
  regs.bx = handle;
  regs.cx = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), 0xFFFF));
  regs.data = bytes.first(regs.cx);
  int86(kDosVector, regs);
  return regs.carry ? 0 : regs.ax;
}

void Pc::dos_write_text(std::uint16_t handle, std::string_view text) {
  dos_write_handle(handle,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool Pc::dos_exec(std::string_view program, std::string_view tail) {
  const std::string name(program);
  Regs regs;
  regs.ax = Regs::pair(dos::kExec, dos::kLoadAndExecute);
  regs.data = std::span(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1);
  regs.tail = std::span(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size());
  int86(kDosVector, regs);
  return !regs.carry;
}

void Pc::dos_set_vector(std::uint8_t vector, Handler handler) {
  vectors_.set(vector, std::move(handler));
}

// A device mapped again at the same first port replaces the one there on all of that range's
// ports; where ranges overlap, the device mapped last decodes the ports.
void Pc::map_ports(std::uint16_t first, std::uint16_t last, PortDevice& device) {
  auto same = std::find_if(mapped_.begin(), mapped_.end(),
                           [first](const MappedRange& r) { return r.first == first; });
  if (same != mapped_.end()) {
    for (unsigned p = same->first; p <= same->last; ++p) {
      if (port_device_[p] == same->device) port_device_[p] = nullptr;
    }
    mapped_.erase(same);
  }
  mapped_.push_back({first, last, &device});
  for (unsigned p = first; p <= last; ++p) port_device_[p] = &device;
}

void Pc::connect_line(LineKind kind, std::uint16_t number, Wire* wire) {
  lines_.connect(kind, number, wire);
}

bool Pc::modem_on_line(LineKind kind, std::uint16_t number) const {
  return lines_.modem_on(kind, number);
}

bool Pc::line_hung_up(LineKind kind, std::uint16_t number) const {
  return lines_.hung_up(kind, number);
}

void Pc::raise_irq(int line) {
  pic_.raise(line);
  deliver_interrupts();
}

void Pc::deliver_interrupts() {
  if (!interrupts_enabled_ || delivering_ >= kMostNestedDeliveries) return;
  ++delivering_;
  while (interrupts_enabled_) {
    const auto line = pic_.next_request();
    if (!line) break;
    pic_.acknowledge(*line);
    ++interrupts_taken_;
    interrupts_enabled_ = false;  // the processor clears IF on entry; a handler may set it again
    Regs regs;
    vectors_.call(static_cast<std::uint8_t>(Pic8259::kFirstVector + *line), regs);
    interrupts_enabled_ = true;
  }
  --delivering_;
}

// Every tick that has fallen due is delivered, one by one and in order, however long the wait
// was. A tick that falls while interrupts are off (or while the previous one is still in service)
// joins the request already pending, as the 8259 holds one request a line: a program that keeps
// interrupts off loses ticks, as on a PC; a program that waits loses none.
void Pc::deliver_ticks(std::uint64_t now) {
  while (pit_.next_tick_ms() <= now) {
    pit_.count_tick();
    pic_.raise(kTimerLine);
    deliver_interrupts();
  }
}

void Pc::time_step() {
  servicing_ = true;
  time_step_due_ = false;
  services_since_time_step_ = 0;
  const std::uint64_t now = clock_.now_ms();
  // The ticks owed from a wait come first: they fell before the input that ended it.
  deliver_ticks(now);
  console_.pump(keyboard_);
  if (console_.take_break()) ctrl_break();
  for (const auto& step : device_steps_) step.run();
  deliver_interrupts();
  if (now - last_render_ms_ >= kRenderIntervalMs) render();
  servicing_ = false;
}

// DOS calls the break vector as an interrupt: a wait under way ends for it as for any other.
void Pc::ctrl_break() {
  ++interrupts_taken_;
  Regs regs;
  int86(kBreakVector, regs);
}

void Pc::serve_requests() {
  servicing_ = true;
  deliver_interrupts();
  servicing_ = false;
}

void Pc::render() {
  last_render_ms_ = clock_.now_ms();
  if (video_.generation() == rendered_generation_) return;
  rendered_generation_ = video_.generation();
  console_.render(video_);
}

// The devices catch up before the machine sleeps: a transmitter whose FIFO empties meanwhile
// raises its interrupt now, and a key the sysop typed (or the host put in, as SIGTERM's F8) reaches
// the buffer. A machine that has served an interrupt since the wait began (`taken` is the count
// then), or that finds a key come, goes on without sleeping, as a processor halted for the next
// interrupt does: what the program waits for may have come.
void Pc::wait_until(std::uint64_t deadline_ms, std::uint64_t taken) {
  const bool key_was_waiting = keyboard_.waiting();
  time_step_due_ = true;
  service();
  if (interrupts_taken_ != taken || (!key_was_waiting && keyboard_.waiting())) return;
  render();
  // What runs during the wait (a simulated clock's events) sees the time too.
  time_step_due_ = true;
  clock_.wait_until(deadline_ms);
  time_step_due_ = true;
  service();
}

// The time of the next tick that must fall at its own time rather than with the next wake.
std::uint64_t Pc::next_wake_ms() {
  return Pit8254::tick_time_ms(pit_.ticks_delivered() + planner_.ticks_ahead());
}

void Pc::give_up_time_slice() {
  const std::uint64_t taken = interrupts_taken_;
  service();
  if (keyboard_.waiting()) return;
  wait_until(next_wake_ms(), taken);
}

void Pc::wait_for_event(unsigned ms) {
  const std::uint64_t taken = interrupts_taken_;
  service();
  wait_until(std::min(clock_.now_ms() + ms, next_wake_ms()), taken);
}

void Pc::delay_ms(unsigned ms) {
  const std::uint64_t deadline = clock_.now_ms() + ms;
  service();
  while (clock_.now_ms() < deadline) {
    wait_until(std::min(deadline, next_wake_ms()), interrupts_taken_);
  }
}

}  // namespace qpool::pc
