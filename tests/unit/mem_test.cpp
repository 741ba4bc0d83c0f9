// Dynamic memory: the initial layout, first fit with its two refusals, lazy merging,
// growth of both areas until they meet, the small blocks' chains, the ordering before a dump, the extra memory
// of a loaded format, and a random workload checked by the walker.
#include <unistd.h>
#include "testdirs.h"
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include "input/inputstack.h"
#include "memory_fixture.h"

using namespace memtest;

namespace {

using Mem = MemFixture;

// The ring from rover, as (address, size) pairs.
std::vector<std::pair<pointer, int>> ring() {
  std::vector<std::pair<pointer, int>> r;
  pointer p = rover;
  do {
    r.emplace_back(p, node_size(p));
    p = rlink(p);
  } while (p != rover && r.size() < 100000);
  return r;
}

}  // namespace

TEST_F(Mem, InitialLayout) {
  EXPECT_EQ(checkmem(), nullptr);
  EXPECT_EQ(varused, 20);
  EXPECT_EQ(dynused, 14);
  EXPECT_EQ(avail, null);
  EXPECT_EQ(memend, memtop);
  EXPECT_EQ(himemmin, memtop - 13);
  EXPECT_EQ(lomemmax, 1020);
  EXPECT_EQ(ring(), (std::vector<std::pair<pointer, int>>{{20, 1000}}));

  // The fixed glue specifications: width, stretch and its order, shrink and its order.
  const struct {
    pointer p;
    scaled stretch;
    int stretch_order;
    scaled shrink;
    int shrink_order;
  } specs[] = {{zero_glue_spec, 0, 0, 0, 0},
               {fil_glue_spec, 65536, 1, 0, 0},
               {fill_glue_spec, 65536, 2, 0, 0},
               {stretch_shrink_glue_spec, 65536, 1, 65536, 1},
               {negative_fil_glue_spec, -65536, 1, 0, 0}};
  for (auto& s : specs) {
    EXPECT_EQ(glue_ref_count(s.p), null + 1) << s.p;
    EXPECT_EQ(width(s.p), 0) << s.p;
    EXPECT_EQ(stretch(s.p), s.stretch) << s.p;
    EXPECT_EQ(stretch_order(s.p), s.stretch_order) << s.p;
    EXPECT_EQ(shrink(s.p), s.shrink) << s.p;
    EXPECT_EQ(shrink_order(s.p), s.shrink_order) << s.p;
  }

  // The fixed high words.
  EXPECT_EQ(type(page_insert_head()), 1);
  EXPECT_EQ(subtype(page_insert_head()), 255);
  EXPECT_EQ(link(page_insert_head()), page_insert_head());
  EXPECT_EQ(type(page_list_head()), glue_node);
  EXPECT_EQ(subtype(page_list_head()), 0);
  EXPECT_EQ(type(active_sentinel()), 1);
  EXPECT_EQ(subtype(active_sentinel()), 0);
  EXPECT_EQ(info(active_sentinel() + 1), max_halfword);
  EXPECT_EQ(link(span_end_marker()), 256);
  EXPECT_EQ(info(span_end_marker()), null);
  EXPECT_EQ(info(omit_template_list()), cs_token_flag + frozen_end_template_cs);
  for (pointer p : {contribution_head(), scratch_list_head(), hold_list_head(),
                    adjustment_head(), alignment_head(), empty_token_list(), scratch_node(),
                    backup_list_head()}) {
    EXPECT_EQ(link(p), null) << memtop - p;
    EXPECT_EQ(info(p), null) << memtop - p;
  }
}

TEST_F(Mem, FirstFitCarvesFromTheTop) {
  EXPECT_EQ(getnode(100), 920);
  EXPECT_EQ(getnode(2), 918);
  EXPECT_EQ(link(918), null);
  EXPECT_EQ(varused, 122);
  EXPECT_EQ(ring(), (std::vector<std::pair<pointer, int>>{{20, 898}}));
  freenode(920, 100);
  EXPECT_EQ(varused, 22);
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, ExactFitOfTheOnlyBlockIsNotServed) {
  // The ring must keep a block, so the lower area grows by 1000 words and the new
  // block (the exact fit, with another block left) serves the request.
  EXPECT_EQ(getnode(1000), 1020);
  EXPECT_EQ(lomemmax, 2020);
  EXPECT_EQ(ring(), (std::vector<std::pair<pointer, int>>{{20, 1000}}));
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, NoOneWordRemainder) {
  // 999 of 1000 words would leave one word: the area grows, the walk merges the new
  // block into the old one and the request is carved from the merged top.
  EXPECT_EQ(getnode(999), 1021);
  EXPECT_EQ(lomemmax, 2020);
  EXPECT_EQ(ring(), (std::vector<std::pair<pointer, int>>{{20, 1001}}));
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, FreedNeighboursMergeOnTheWalk) {
  pointer a = getnode(500);
  pointer b = getnode(498);
  EXPECT_EQ(a, 520);
  EXPECT_EQ(b, 22);
  freenode(a, 500);
  freenode(b, 498);
  EXPECT_EQ(ring().size(), 3u);
  EXPECT_EQ(getnode(998), 22);  // both freed blocks together, no growth
  EXPECT_EQ(lomemmax, 1020);
  EXPECT_EQ(ring(), (std::vector<std::pair<pointer, int>>{{20, 2}}));
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, GrowthSteps) {
  // Growth takes 1000 words while the gap is at least 1998, then half the gap.
  start(3100);  // gap between 1020 and himemmin 3087: 2067
  getnode(1000);
  EXPECT_EQ(lomemmax, 2020);
  getnode(1000);  // gap 1067: the area grows by 1 + 533 words
  EXPECT_EQ(lomemmax, 2554);
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, OneWordNodes) {
  pointer p = getavail();
  EXPECT_EQ(p, memtop - 14);  // memend is at memmax: the area grows down
  EXPECT_EQ(himemmin, memtop - 14);
  EXPECT_EQ(link(p), null);
  pointer q = getavail();
  link(q) = p;
  EXPECT_EQ(dynused, 16);
  freeavail(getavail());
  EXPECT_EQ(dynused, 16);
  pointer again = getavail();  // the freed word comes back first
  EXPECT_EQ(again, memtop - 16);
  flushlist(q);
  flushlist(null);
  EXPECT_EQ(avail, q);
  EXPECT_EQ(dynused, 15);
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, UpperAreaMeetsLowerAreaThenOverflow) {
  start(1200);  // himemmin 1187, lomemmax 1020
  const int room = himemmin - lomemmax - 1;
  for (int k = 0; k < room; ++k) EXPECT_EQ(getavail(), memtop - 14 - k);
  EXPECT_EQ(himemmin, lomemmax + 1);
  EXPECT_EQ(checkmem(), nullptr);
  EXPECT_EXIT((terminal_to_stderr(), getavail()), ::testing::ExitedWithCode(1),
              "main memory size=1201");
}

// An overflow during start-up, before there is a job name or an input stack: the fatal
// end opens the transcript under the default name, writes the message to it and ends
// with status 1 (there is no input to show as context yet).
TEST_F(Mem, OverflowBeforeTheInputStackExists) {
  start(1200);
  while (himemmin > lomemmax + 1) getavail();
  const std::string dir = testdirs::make("memtest");
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0) std::exit(3);
        terminal_to_stderr();
        jobname = 0;
        inputstack = nullptr;
        inputptr = 0;
        curinput = {};
        getavail();
      },
      ::testing::ExitedWithCode(1), "main memory size=1201");
  std::string transcript;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".log") {
      std::ifstream in(e.path());
      transcript.assign(std::istreambuf_iterator<char>(in), {});
    }
  EXPECT_NE(transcript.find("main memory size=1201"), std::string::npos) << transcript;
  std::filesystem::remove_all(dir);
}

TEST_F(Mem, LowerAreaCannotGrowThenOverflow) {
  start(1200);
  getnode(900);  // 100 words left at 20
  EXPECT_EQ(getnode(100), 20);  // only after the area grew by 1 + half the gap of 167
  EXPECT_EQ(lomemmax, 1104);
  EXPECT_EQ(checkmem(), nullptr);
  EXPECT_EXIT((terminal_to_stderr(), getnode(500)), ::testing::ExitedWithCode(1),
              "main memory size=1201");
  // A request larger than the whole array stops at once.
  EXPECT_EXIT((terminal_to_stderr(), getnode(1 << 29)), ::testing::ExitedWithCode(1),
              "main memory size=1201");
}

TEST_F(Mem, MergeAllRequest) {
  pointer a = getnode(10), b = getnode(10), c = getnode(10);
  freenode(b, 10);
  freenode(a, 10);
  freenode(c, 10);
  const int used = varused;
  EXPECT_EQ(getnode(merge_all_request), max_halfword);
  EXPECT_EQ(varused, used);
  EXPECT_EQ(lomemmax, 1020);
  EXPECT_EQ(ring(), (std::vector<std::pair<pointer, int>>{{20, 1000}}));
}

TEST_F(Mem, SortAvailOrdersTheRingByAddress) {
  start(20000);
  std::vector<pointer> blocks;
  for (int k = 0; k < 12; ++k) blocks.push_back(getnode(40 + k));
  for (int k : {8, 2, 10, 0, 5, 6}) freenode(blocks[k], 40 + k);  // 5 and 6 are neighbours
  sortavail();
  auto r = ring();
  ASSERT_EQ(r.size(), 6u);  // the first big block and five freed ones, 5 and 6 merged
  for (size_t k = 1; k < r.size(); ++k) {
    EXPECT_LT(r[k - 1].first + r[k - 1].second, r[k].first);  // ordered, none adjacent
  }
  for (auto [p, size] : r) EXPECT_EQ(rlink(llink(p)), p);
  EXPECT_EQ(r[0].first, 20);
  EXPECT_EQ(rover, 20);
  EXPECT_EQ(checkmem(), nullptr);
}

// Small blocks wait on a chain of their size and come back last in, first out; their
// words count as free. Before the area would grow, and before a dump, the ring gets them
// back, so a request that fits only in their merged words is met without growth.
TEST_F(Mem, SmallBlocksAreParkedAndGivenBack) {
  const pointer a = getnode(2), b = getnode(2), c = getnode(8);
  EXPECT_EQ(a, 1018);
  EXPECT_EQ(b, 1016);
  EXPECT_EQ(c, 1008);
  freenode(a, 2);
  freenode(b, 2);
  EXPECT_EQ(varused, 28);
  EXPECT_EQ(checkmem(), nullptr);
  EXPECT_EQ(getnode(2), b);  // the last parked comes back first
  EXPECT_EQ(getnode(2), a);
  EXPECT_EQ(getnode(2), 1006);  // the chain is empty: from the ring again
  freenode(1006, 2);
  freenode(a, 2);
  freenode(b, 2);
  freenode(c, 8);
  EXPECT_EQ(varused, 20);
  EXPECT_EQ(ring(), (std::vector<std::pair<pointer, int>>{{20, 986}}));

  // 998 words fit only once the parked blocks join the ring and merge.
  EXPECT_EQ(getnode(998), 22);
  EXPECT_EQ(lomemmax, 1020);
  EXPECT_EQ(varused, 1018);
  EXPECT_EQ(checkmem(), nullptr);

  // A parked block that overlaps the ring is damage the walker reports.
  freenode(22, 998);
  freenode(30, 2);
  EXPECT_STREQ(checkmem(), "a parked block overlaps free memory");
}

TEST_F(Mem, SortAvailTakesTheParkedBlocksBack) {
  const pointer a = getnode(3), b = getnode(5);
  freenode(a, 3);
  freenode(b, 5);
  sortavail();
  EXPECT_EQ(ring(), (std::vector<std::pair<pointer, int>>{{20, 1000}}));
  EXPECT_EQ(varused, 20);
  EXPECT_EQ(getnode(3), 1017);  // from the ring: no chain holds a block any more
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, ExtraMemoryOfALoadedFormat) {
  start(5000, 1000, 100);
  EXPECT_EQ(memmin, -1000);
  EXPECT_EQ(checkmem(), nullptr);
  EXPECT_EQ(info(-1000), null);
  EXPECT_EQ(link(-1000), null);
  // The words above memtop are used before the one-word area grows down.
  EXPECT_EQ(getavail(), memtop + 1);
  EXPECT_EQ(memend, memtop + 1);
  EXPECT_EQ(himemmin, memtop - 13);
  // The first block can only give 998 words; the next request comes from below 0.
  EXPECT_EQ(getnode(998), 22);
  EXPECT_EQ(getnode(500), -500);
  EXPECT_EQ(lomemmax, 1020);
  EXPECT_EQ(checkmem(), nullptr);
  EXPECT_EXIT((terminal_to_stderr(), getnode(1 << 29)), ::testing::ExitedWithCode(1),
              "main memory size=6101");
}

TEST_F(Mem, SmallExtraBottomIsNotABlock) {
  start(5000, 2, 0);  // two words below 0 cannot hold a free block beside the unused one
  EXPECT_EQ(ring().size(), 1u);
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, RandomWorkloadKeepsTheWalkerHappy) {
  start(60000);
  std::mt19937 rng(5);
  std::vector<std::pair<pointer, int>> live;
  std::vector<pointer> words;
  for (int step = 0; step < 20000; ++step) {
    unsigned roll = rng() % 8;
    if (roll < 3) {
      int s = 2 + static_cast<int>(rng() % 30);
      live.emplace_back(getnode(s), s);
    } else if (roll < 5 && !live.empty()) {
      size_t k = rng() % live.size();
      freenode(live[k].first, live[k].second);
      live[k] = live.back();
      live.pop_back();
    } else if (roll < 7) {
      words.push_back(getavail());
    } else if (!words.empty()) {
      freeavail(words.back());
      words.pop_back();
    }
    if (step % 1000 == 0) {
      ASSERT_EQ(checkmem(), nullptr) << step;
    }
  }
  for (auto [p, s] : live) freenode(p, s);
  for (pointer p : words) freeavail(p);
  EXPECT_EQ(varused, 20);
  EXPECT_EQ(dynused, 14);
  EXPECT_EQ(checkmem(), nullptr);
}

TEST_F(Mem, WalkerFindsDamage) {
  pointer a = getnode(10);
  freenode(a, 10);
  link(a) = null;  // a block on the ring that no longer looks free
  EXPECT_NE(checkmem(), nullptr);
  start(5000);
  pointer p = getavail();
  freeavail(p);
  freeavail(p);  // freed twice: the list now loops
  EXPECT_NE(checkmem(), nullptr);
}
