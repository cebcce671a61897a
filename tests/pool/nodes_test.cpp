// Eight nodes of one board running the door in one directory at once.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

#include "pool_fixture.hpp"
#include "processes.hpp"

namespace qpool {
namespace {

using test::TempDir;

constexpr int kNodes = 8;
constexpr int kNewPerNode = 3;

std::string marks_of(int node, int j) {
  std::string marks;
  for (int k = 0, v = node * 7 + j * 3; k < 5; ++k, v = v * 5 + 1) marks += "12T"[v % 3];
  return marks;
}

// One node's callers: new callers who save their first picks, and the node's regular caller
// who saves periods 1 to 3 (appended) and then changes them (replaced in place).
int node_work(const std::filesystem::path& dir, int node, const int start[2]) {
  close(start[1]);
  char go = 0;
  if (read(start[0], &go, 1) < 0) return 98;  // all nodes start together, at the end of the pipe
  for (int j = 0; j < kNewPerNode * 2; ++j) {
    const std::string regular = "REGULAR " + std::to_string(node);
    const int period = j % 3 + 1;
    if (test::save_picks_as(dir, regular,
                            std::to_string(period) + "-" + marks_of(node, j) + "\n")) {
      return 1;
    }
    if (j >= kNewPerNode) continue;
    const std::string name = "NEW " + std::to_string(node) + " " + std::to_string(j);
    if (test::save_picks_as(dir, name, "1-" + marks_of(node, j) + "\n") != 0) return 2;
  }
  return 0;
}

// What every player file must hold after a round.
std::map<std::string, std::string> expected_files() {
  std::map<std::string, std::string> expected;
  for (int node = 0; node < kNodes; ++node) {
    std::string regular = "REGULAR " + std::to_string(node) + "\r\n";
    for (int period = 1; period <= 3; ++period) {
      regular += std::to_string(period) + "-" + marks_of(node, period - 1 + 3) + "\r\n";
    }
    expected["REGULAR " + std::to_string(node)] = regular;
    for (int j = 0; j < kNewPerNode; ++j) {
      const std::string name = "NEW " + std::to_string(node) + " " + std::to_string(j);
      expected[name] = name + "\r\n1-" + marks_of(node, j) + "\r\n";
    }
  }
  return expected;
}

void run_round(const TempDir& dir) {
  dir.write("POOL.CFG", "U\r\n1\r\nJO SYSOP\r\nF\r\n");
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    nodes.push_back(test::fork_child([&] { return node_work(dir.path, node, start); }));
  }
  close(start[0]);
  close(start[1]);  // every node's read returns: go
  for (pid_t pid : nodes) ASSERT_EQ(test::wait_child(pid), 0);
}

TEST(Nodes, EightNodesAtOnceLoseNoPicksAndShareNoFile) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto expected = expected_files();
  int rounds = 0;
  for (; rounds < 200 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    TempDir dir;
    run_round(dir);
    std::map<std::string, std::string> found;
    for (std::size_t n = 0; n < expected.size(); ++n) {
      const std::string text = dir.read(std::to_string(n) + ".usr");
      const std::string name = text.substr(0, text.find('\r'));
      ASSERT_FALSE(found.count(name)) << "two files for " << name << " in round " << rounds;
      found[name] = text;
    }
    ASSERT_FALSE(dir.has(std::to_string(expected.size()) + ".usr"));
    ASSERT_EQ(found, expected) << "round " << rounds;
  }
  EXPECT_GE(rounds, 20);
}

}  // namespace
}  // namespace qpool
