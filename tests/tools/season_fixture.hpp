#pragma once
// A small season played to its end, written as the door leaves it, for the tests of the season's
// tools: four periods (one with a game without a result), six players (one who missed a period,
// one who never picked, ties at the top, in the middle and in each period), and what a run of
// qpoolctl gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qpoolctl_run.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {

// The results:    period 1: 1 2 2 1     period 2: T 1 U     period 3: 2 1 1 2 2     period 4: 1 2
// Right picks, counted by hand (the first pick line of a period counts; none for a missed one):
//                 P1  P2  P3  P4  all
//   0 ANN ARBOR    4   2   3   0    9    (P4: 21 against 12)
//   1 BEN COLE     3   2   5   1   11
//   2 CAT DUNN     3   -   5   2   10    (no picks in period 2)
//   3 DEE EVANS    4   1   4   2   11
//   4 ED FOX       -   -   -   -    0    (a name alone)
//   5 FAY GRAY     2   2   3   2    9    (a second line of period 2, 2-TTT, is not read)
// 14 games: 11 right is 78%, 10 is 71%, 9 is 64%. A U matches no pick, though it is a game.
struct PlayedSeason {
  PlayedSeason() {
    write("POOL.CFG", "C\r\n5\r\nPAT UPDATER\r\nF\r\n");
    write("1.DAT", "WEEK 1\r\nA,B\r\nC,D\r\nE,F\r\nG,H\r\n");
    write("2.DAT", "WEEK 2\r\nA,C\r\nB,D\r\nE,G\r\n");
    write("3.DAT", "WEEK 3\r\nA,D\r\nB,C\r\nE,H\r\nF,G\r\nI,J\r\n");
    write("4.DAT", "WEEK 4\r\nA,E\r\nB,F\r\n");
    write("WIN.FIL", "1-1221\r\n2-T1U\r\n3-21122\r\n4-12\r\n");
    write("0.usr", "ANN ARBOR\r\n1-1221\r\n2-T12\r\n3-21111\r\n4-21\r\n");
    write("1.usr", "BEN COLE\r\n1-1211\r\n2-T1T\r\n3-21122\r\n4-11\r\n");
    write("2.usr", "CAT DUNN\r\n3-21122\r\n1-2221\r\n4-12\r\n");
    write("3.usr", "DEE EVANS\r\n1-1221\r\n2-211\r\n3-11122\r\n4-12\r\n");
    write("4.usr", "ED FOX\r\n");
    write("5.usr", "FAY GRAY\r\n1-1111\r\n2-T12\r\n2-TTT\r\n3-22222\r\n4-12\r\n");
    // As the updates wrote it, period 2's twice (its update was run again): the standings never
    // read it.
    write("TOP_PICK.FIL",
          "ANN ARBOR,1,4,100\r\nDEE EVANS,1,4,100\r\nANN ARBOR,2,2,66\r\nBEN COLE,2,2,66\r\n"
          "FAY GRAY,2,2,66\r\nANN ARBOR,2,2,66\r\nBEN COLE,2,2,66\r\nFAY GRAY,2,2,66\r\n"
          "BEN COLE,3,5,100\r\nCAT DUNN,3,5,100\r\nCAT DUNN,4,2,100\r\nDEE EVANS,4,2,100\r\n"
          "FAY GRAY,4,2,100\r\n");
  }

  void write(const std::string& name, const std::string& text) const { dir.write(name, text); }
  std::string read(const std::string& name) const { return dir.read(name); }
  const std::filesystem::path& path() const { return dir.path; }

  // Every file under the folder (those of its season folders too, as "season-1/0.usr"), with its
  // bytes; the run lock, which holds nothing, is left out.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().lexically_relative(dir.path).string();
      if (name != "qpool.run") all[name] = dir.read(name);
    }
    return all;
  }

  TempDir dir;
};

}  // namespace qpool::test
