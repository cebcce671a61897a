#pragma once
// The small PC the door kit stands on: the vector table with the built-in BIOS and DOS services,
// the video and keyboard devices, the interrupt controller, the timer and the port bus, assembled
// over a clock and a sysop console. Interrupts are delivered between the program's steps: at port
// accesses, delays, keyboard polls and when interrupts are enabled again; never while disabled.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/ansi_driver.hpp"
#include "pc/clock.hpp"
#include "pc/function_numbers.hpp"
#include "pc/keyboard.hpp"
#include "pc/line_host.hpp"
#include "pc/line_registry.hpp"
#include "pc/pic8259.hpp"
#include "pc/pit8254.hpp"
#include "pc/port_device.hpp"
#include "pc/port_table.hpp"
#include "pc/program_host.hpp"
#include "pc/sysop_console.hpp"
#include "pc/tick_planner.hpp"
#include "pc/vector_table.hpp"
#include "pc/video.hpp"
#include "pc/wire.hpp"

namespace qpool::pc {

class Pc {
 public:
  static constexpr std::uint8_t kTimerVector = Pic8259::kFirstVector;  // IRQ 0
  static constexpr std::uint8_t kVideoVector = bios_video::kVector;
  static constexpr std::uint8_t kSerialVector = fossil::kVector;  // FOSSIL drivers answer here
  static constexpr std::uint8_t kKeyboardVector = bios_keyboard::kVector;
  static constexpr std::uint8_t kDosVector = dos::kVector;
  static constexpr std::uint8_t kBreakVector = dos::kBreakVector;

  Pc(Clock& clock, SysopConsole& console);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  VectorTable& vectors() { return vectors_; }
  Video& video() { return video_; }
  const Video& video() const { return video_; }
  Keyboard& keyboard() { return keyboard_; }
  Pic8259& pic() { return pic_; }
  Pit8254& pit() { return pit_; }
  Clock& clock() { return clock_; }
  SysopConsole& console() { return console_; }

  // A software interrupt through the vector table.
  void int86(std::uint8_t vector, Regs& regs) { vectors_.call(vector, regs); }
  // Ctrl-Break: the break vector (23h) is called.
  void ctrl_break();

  // BIOS video services on page 0; rows and columns are 0-based.
  void bios_set_cursor(int row, int col);
  std::pair<int, int> bios_read_cursor();
  void bios_scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right);
  void bios_write_char_attr(std::uint8_t ch, std::uint8_t attr);
  void bios_teletype(std::uint8_t ch);

  // BIOS keyboard services.
  bool bios_key_waiting();
  std::uint16_t bios_read_key();  // waits for a key

  // DOS output and vector services.
  void dos_display_char(std::uint8_t ch);
  std::uint16_t dos_write_handle(std::uint16_t handle, std::span<const std::uint8_t> bytes);
  void dos_write_text(std::uint16_t handle, std::string_view text);
  Handler dos_get_vector(std::uint8_t vector) const { return vectors_.get(vector); }
  void dos_set_vector(std::uint8_t vector, Handler handler);
  // Runs `program` with the command tail `tail` through DOS's EXEC and returns once it has
  // ended; false when it could not be started. Meanwhile the console is the program's, and the
  // timer's ticks and the devices' work go on (a UART keeps receiving); the ticks are delivered
  // in order, as they fall due, before EXEC returns.
  bool dos_exec(std::string_view program, std::string_view tail);

  // The environment the program was started with and the programs EXEC runs come from the
  // program host; without one there are no variables and nothing starts. The host must live as
  // long as the PC.
  void set_program_host(ProgramHost& host) { programs_ = &host; }
  std::optional<std::string> environment(std::string_view name) const {
    return programs_->environment(name);
  }
  // The host of the machine's lines, asked once which line carries the call; without one the
  // machine answers by the drop file and the option alone. The host must live as long as the PC.
  void set_line_host(LineHost& host) { lines_host_ = &host; }
  LineHost& line_host() { return *lines_host_; }

  // The I/O port bus.
  // The device decodes ports `first` to `last`; it must live as long as the PC.
  void map_ports(std::uint16_t first, std::uint16_t last, PortDevice& device);
  // A port access is a step of the program: the machine steps first on a read, after a write.
  std::uint8_t inp(std::uint16_t port) {
    service();
    PortDevice* device = port_device_[port];
    return device ? device->read_port(port) : 0xFF;  // 0FFh where nothing decodes the port
  }
  void outp(std::uint16_t port, std::uint8_t value) {
    if (PortDevice* device = port_device_[port]) device->write_port(port, value);
    service();
  }

  void disable_interrupts() { interrupts_enabled_ = false; }
  // A request that waited while interrupts were off is delivered at once.
  void enable_interrupts() {
    interrupts_enabled_ = true;
    if (pic_.next_request()) deliver_interrupts();
  }
  bool interrupts_enabled() const { return interrupts_enabled_; }
  // A device raises its interrupt request line.
  void raise_irq(int line);

  // Waits at least `ms` milliseconds; interrupts keep being delivered meanwhile.
  void delay_ms(unsigned ms);
  // A pause of whole seconds; keys typed meanwhile stay in the buffer.
  void pause_seconds(unsigned seconds) { delay_ms(seconds * 1000U); }
  WallTime time_of_day() { return clock_.wall_time(); }
  // Blocks until input arrives or the next timer tick that matters is due, so an idle door costs
  // nothing.
  void give_up_time_slice();
  // Sleeps until something happens on the machine's inputs or lines (a byte, a line that can take
  // output again), a tick that matters falls, or `ms` milliseconds pass, whichever comes first; a
  // key waiting in the BIOS buffer does not cut it short, as it does give_up_time_slice.
  void wait_for_event(unsigned ms);

  // Devices work as time passes: at the first service after a wait or a keyboard call, and at every
  // kServicesPerTimeStep-th one while the program computes without waiting. A port access is a
  // service, so a UART moves its bytes once in that many of the program's accesses: its line is
  // fast, but a character still takes longer than a few instructions, and a transmit interrupt
  // finds several bytes queued, as on a PC. The services in between only deliver the interrupts
  // already requested.
  static constexpr unsigned kServicesPerTimeStep = 32;
  // Adds a device's own work to the steps where time moves: a UART moving bytes on its wire. A
  // step added with an owner is taken away again with remove_device_step.
  void add_device_step(std::function<void()> step, const void* owner = nullptr) {
    device_steps_.push_back({owner, std::move(step)});
  }
  void remove_device_step(const void* owner) {
    std::erase_if(device_steps_, [owner](const DeviceStep& s) { return s.owner == owner; });
  }

  // Which timer ticks wake a wait (see TickPlanner): the ticks that fell due during a wait are
  // delivered one by one, in order, before the program's next step. An empty planner removes it.
  static constexpr std::uint64_t kNoTickNeeded = TickPlanner::kNoTickNeeded;
  void set_tick_planner(std::function<std::uint64_t()> ticks_to_next_needed) {
    planner_.set_planner(std::move(ticks_to_next_needed));
  }
  void set_idle_tick_skipping(bool on) { planner_.set_skipping(on); }
  // True while the caller's line cannot lose its carrier without waking a wait (a socket or a
  // pipe that is still connected: a hang-up arrives on it as input), so that a carrier sample need
  // not wake the machine. The line's driver sets it, and clears it once the line has hung up;
  // false (the carrier is sampled on the clock) for a modem's line and by default.
  // A line known to be gone wakes nothing more, whatever its driver last said.
  void set_carrier_loss_wakes(bool on) { planner_.set_carrier_loss_wakes(on); }
  bool carrier_loss_wakes() const { return planner_.carrier_loss_wakes(lines_.any_hung_up()); }

  // The wires behind the machine's serial lines, under the names the program knows them by: a
  // UART by its base address, a FOSSIL driver's line by its port. The program asks whether a
  // modem stands at the far end; a line the machine has no wire for is taken to have one, as a
  // PC's serial port would. A null wire takes the line away. A program that asks the keyboard
  // for a key has said what it had to say for now, so each keyboard call first has the wires pass
  // on any output they hold back to send in blocks.
  using LineKind = LineRegistry::Kind;
  void connect_line(LineKind kind, std::uint16_t number, Wire* wire);
  bool modem_on_line(LineKind kind, std::uint16_t number) const;
  // True once the line's far end is known to be gone for good (see Wire::hung_up); a line the
  // machine has no wire for never says so, as a PC's serial port cannot.
  bool line_hung_up(LineKind kind, std::uint16_t number) const;

  // The machine's own step, at every port access: the interrupts requested are delivered. Where
  // time moves (see kServicesPerTimeStep) it is a time step as well: the timer ticks due, the
  // sysop's keys, the devices' work and the screen.
  void service() {
    if (servicing_) return;
    if (time_step_due_ || ++services_since_time_step_ >= kServicesPerTimeStep) {
      time_step();
    } else if (interrupts_enabled_ && pic_.next_request()) {
      serve_requests();
    }
  }
  // Shows the screen on the console now if it changed.
  void render();

 private:
  void install_builtin_services();
  void timer_service(Regs& regs);
  void keyboard_service(Regs& regs);
  void dos_service(Regs& regs);
  void exec_program(Regs& regs);
  void step_while_program_runs();
  void deliver_ticks(std::uint64_t now_ms);
  void time_step();
  void serve_requests();
  void deliver_interrupts();
  void wait_until(std::uint64_t deadline_ms, std::uint64_t taken);
  std::uint64_t next_wake_ms();

  Clock& clock_;
  SysopConsole& console_;
  ProgramHost no_programs_;
  ProgramHost* programs_ = &no_programs_;
  LineHost no_line_host_;
  LineHost* lines_host_ = &no_line_host_;
  VectorTable vectors_;
  Video video_;
  Keyboard keyboard_;
  AnsiDriver ansi_;
  Pic8259 pic_;
  Pit8254 pit_;
  // The ranges mapped, and for each port the device that decodes it (null for none): a port
  // access is a look-up in a table, as the program makes one for every register.
  struct MappedRange {
    std::uint16_t first;
    std::uint16_t last;
    PortDevice* device;
  };
  std::vector<MappedRange> mapped_;
  PortTable port_device_;
  struct DeviceStep {
    const void* owner;
    std::function<void()> run;
  };
  std::vector<DeviceStep> device_steps_;
  LineRegistry lines_;
  bool interrupts_enabled_ = true;
  int delivering_ = 0;
  bool servicing_ = false;
  // The clock is read only where time moves (see kServicesPerTimeStep): a host's clock costs a
  // system call's worth of time, and the program makes a service of every port access. A wait and
  // a keyboard call make the next service a time step.
  bool time_step_due_ = true;
  unsigned services_since_time_step_ = 0;
  std::uint64_t interrupts_taken_ = 0;
  std::uint32_t bios_tick_count_ = 0;
  TickPlanner planner_;
  std::uint64_t rendered_generation_ = ~0ULL;
  std::uint64_t last_render_ms_ = 0;
};

}  // namespace qpool::pc
