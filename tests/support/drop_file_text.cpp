#include "drop_file_text.hpp"

#include <algorithm>

namespace qpool::test {

DoorSys DoorSys::remote(std::string com, std::string name) {
  DoorSys sys;
  sys.lines_ = {std::move(com),
                "38400",
                "8",
                "1",
                "115200",
                "Y",
                "N",
                "Y",
                "Y",
                std::move(name),
                "Springfield",
                "217 555-1212",
                "217 555-3434",
                "SECRET",
                "110",
                "27",
                "12/20/26",
                "3600",
                "60",
                "GR",
                "24",
                "N",
                "1,2,3",
                "1",
                "12/31/99",
                "42",
                "Z",
                "10",
                "20",
                "500",
                "9999",
                "01/01/70",
                "C:\\BBS\\MSG",
                "C:\\BBS\\FILES",
                "Sysop Name",
                "Johnny",
                "02:00",
                "Y",
                "Y",
                "Y",
                "7",
                "0",
                "12/20/26",
                "10:00",
                "10:30",
                "9999",
                "0",
                "0",
                "0",
                "None",
                "0",
                "0"};
  return sys;
}

DoorSys& DoorSys::set(int line, std::string text) {
  lines_.at(static_cast<std::size_t>(line - 1)) = std::move(text);
  return *this;
}

std::vector<std::string> DoorSys::lines(int count) const {
  // A count out of range is cut to fit: 60 gives all 52 lines, -3 gives none.
  const auto n = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(lines_.size())));
  return {lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::string DoorSys::text(int count, std::string_view line_end) const {
  std::string bytes;
  for (const std::string& line : lines(count)) bytes += line + std::string(line_end);
  return bytes;
}

Door32Sys Door32Sys::synchronet() {
  Door32Sys sys;
  sys.lines_ = {"2",  "11", "38400", "THE NIGHT OWL BBS", "7", "Dana Whitlock", "NIGHTOWL", "90",
                "45", "1",  "1"};
  return sys;
}

Door32Sys Door32Sys::enigma() {
  Door32Sys sys;
  sys.lines_ = {"2", "-1", "115200", "Quorvandale", "3", "Lee Marsh", "leem", "30", "60", "1", "2"};
  return sys;
}

Door32Sys& Door32Sys::set(int line, std::string text) {
  lines_.at(static_cast<std::size_t>(line - 1)) = std::move(text);
  return *this;
}

std::string Door32Sys::text(std::string_view line_end) const {
  std::string bytes;
  // The last line gets its line end as well.
  for (const std::string& line : lines_) bytes += line + std::string(line_end);
  return bytes;
}

}  // namespace qpool::test
