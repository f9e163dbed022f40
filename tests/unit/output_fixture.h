// Fixture for the output tests: a network given only by its symbol names
// and values, and topological-function stores filled term by term through
// the real insertion (fake edge k carries symbol k), so that each test states
// its numerator and denominator as symbol products.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ground/console.h"
#include "app/driver.h"
#include "ground/trace.h"
#include "ground/memory.h"
#include "formula/edge_list.h"
#include "netlist/circuit_tables.h"
#include "output/results.h"
#include "trees/term_store.h"

class OutputTest : public ::testing::Test {
 protected:
  std::string out;  // everything printed during the test

  void SetUp() override {
    app::reset_process_state();
    netlist::reset_circuit_tables();
    memory::reset_failures();
    for (int k = 0; k < limits::edge_slots; ++k) formula::dbranchmap[k] = k;
    console::capture_output(&out);
  }

  void TearDown() override {
    console::capture_output(nullptr);
    memory::reset_failures();
    trees::reset_term_stores();
    ground::trace_bitmap = 0;
  }

  // Symbols from name index 2 on, in the given order (1 is the anchor "x"),
  // all counted as passive elements of the evaluation.
  static void name_symbols(std::initializer_list<const char*> names) {
    netlist::set_name(1, "x");
    int k = 1;
    for (const char* name : names) netlist::set_name(++k, name);
    netlist::name_count = k;
    netlist::passive_edge_count = netlist::passive_count = k;
    netlist::active_edge_count = 0;
    netlist::classify_branches();
  }

  static int symbol(const char* name) {
    for (int k = 1; k <= netlist::name_count; ++k)
      if (std::strcmp(netlist::name_of(k), name) == 0) return k;
    ADD_FAILURE() << "no symbol " << name;
    return 0;
  }

  static void value(const char* name, double v) { netlist::numeric_value[symbol(name)] = v; }

  // Adds coefficient times the product of the named symbols (a name given
  // twice is squared) at the given power of s; coefficient 0 leaves a term
  // whose signs cancelled.
  static void add_at(int topofun, int coefficient, int power, const std::vector<const char*>& factors) {
    trees::term_store& store = trees::term_stores[topofun];
    if (!store.termlist) {
      ASSERT_EQ(trees::alloc_term_store(store), 0);
      trees::topofun_evaluated[topofun] = 1;
    }
    std::vector<int> edges;
    for (const char* f : factors) edges.push_back(symbol(f));
    auto insert = [&](int sign) {
      ASSERT_EQ(trees::insert_term(sign, power, static_cast<int>(edges.size()), edges.data(), store), 0);
    };
    if (coefficient == 0) {
      insert(+1);
      insert(-1);
    }
    for (int n = 0; n < coefficient; ++n) insert(+1);
    for (int n = 0; n > coefficient; --n) insert(-1);
  }

  // The same at the power of s the reactive symbols give, as the tree
  // enumeration computes it.
  static void add(int topofun, int coefficient, const std::vector<const char*>& factors) {
    int power = 0;
    for (const char* f : factors) power += netlist::powermap[symbol(f)];
    add_at(topofun, coefficient, power, factors);
  }

  // A numerator whose unit correction moves 104 terms into the column of
  // s^1, so that poly must grow there: 102 products C1 L1 Gi Gj at s^2 and
  // two plain conductances at s^0, all corrected by L1. The denominator is G3.
  static void crowd_one_column(int numerator, int denominator) {
    name_symbols({"L1", "C1", "G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8", "G9", "G10", "G11", "G12", "G13",
                  "G14", "G15"});
    int made = 0;
    for (int i = 1; i <= 15 && made < 102; ++i)
      for (int j = i + 1; j <= 15 && made < 102; ++j, ++made) {
        const std::string gi = "G" + std::to_string(i), gj = "G" + std::to_string(j);
        add(numerator, 1, {"C1", "L1", gi.c_str(), gj.c_str()});
      }
    ASSERT_EQ(made, 102);
    add(numerator, 1, {"G1"});
    add(numerator, 1, {"G2"});
    add(denominator, 1, {"G3"});
    ASSERT_EQ(trees::term_stores[numerator].poly_size, limits::initial_poly_rows);
  }
};
