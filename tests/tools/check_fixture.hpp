#pragma once
// A copy of the bundled demo pool in a scratch folder, with the small edits that break it one
// fault at a time, and the findings of a check of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "tools/check.hpp"

namespace qpool::test {

inline std::filesystem::path demo_pool_source() {
  return std::filesystem::path(QPOOL_SOURCE_DIR) / "examples/demo-pool";
}

// The lines of a DOS text, without their CR LF.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

inline std::string dos_text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct DemoPool {
  DemoPool() {
    for (const auto& entry : std::filesystem::directory_iterator(demo_pool_source())) {
      std::filesystem::copy(entry.path(), dir.path / entry.path().filename());
    }
  }

  // The file's lines as CR LF lines again, after `edit`.
  template <typename Edit>
  void edit(const std::string& name, Edit&& change) {
    std::vector<std::string> lines = lines_of(dir.read(name));
    change(lines);
    dir.write(name, dos_text_of(lines));
  }
  // Line `number` (from 1) of `name` replaced by `text`.
  void set_line(const std::string& name, std::size_t number, const std::string& text) {
    edit(name, [&](std::vector<std::string>& lines) { lines.at(number - 1) = text; });
  }
  void add_line(const std::string& name, const std::string& text) {
    edit(name, [&](std::vector<std::string>& lines) { lines.push_back(text); });
  }
  void insert_line(const std::string& name, std::size_t before, const std::string& text) {
    edit(name, [&](std::vector<std::string>& lines) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(before - 1), text);
    });
  }
  void remove(const std::string& name) { std::filesystem::remove(dir.path / name); }
  // A folder where a file of that name should be: found, but not readable as a file.
  void make_unreadable(const std::string& name) {
    remove(name);
    std::filesystem::create_directory(dir.path / name);
  }

  std::vector<tools::Finding> check() const { return tools::check_pool(dir.path); }

  TempDir dir;
};

inline std::string listed(const std::vector<tools::Finding>& findings) {
  std::ostringstream out;
  for (const tools::Finding& f : findings) out << "  " << tools::finding_line(".", f) << "\n";
  return out.str();
}

}  // namespace qpool::test
