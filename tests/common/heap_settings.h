// The heap's settings, which tests change to make collections happen when
// they want them: saved when a HeapSettings is made and put back when it
// goes, so that a test stopped early by a failed ASSERT still hands the next
// test in the process the settings it found.
#pragma once

#include <gtest/gtest.h>

#include "heap_check.h"
#include "krt_heap.h"

struct HeapSettings {
  HeapSettings() = default;
  HeapSettings(const HeapSettings &) = delete;
  HeapSettings &operator=(const HeapSettings &) = delete;
  ~HeapSettings() {
    xrMM_GCAUTO = gcauto;
    xrMM_DoDefrag = defrag;
    xrMM_KRT_AlwaysDefrag = always_defrag;
    xrMM_FloatingHeaplimit = floating;
    xrMM_anchorTracing = anchor_tracing;
    KRT_threshold = threshold;
    KRT_maxmem = maxmem;
    xrMM_GCTHRESCNT = budget;
    // Starting the collector (the first module registered, the first
    // object) installs its procedure; a test that started it leaves it
    // installed, as the process goes on with the collector running.
    xrMM_COLLECTOR = !started && xrMM_O2MM_init ? KRT_COLLECTOR_PROC : collector;
  }

  const KRT_BOOLEAN gcauto = xrMM_GCAUTO;
  const KRT_BOOLEAN defrag = xrMM_DoDefrag;
  const KRT_BOOLEAN always_defrag = xrMM_KRT_AlwaysDefrag;
  const KRT_BOOLEAN floating = xrMM_FloatingHeaplimit;
  const KRT_BOOLEAN anchor_tracing = xrMM_anchorTracing;
  const uint32_t threshold = KRT_threshold;
  const uint32_t maxmem = KRT_maxmem;
  const uint32_t budget = xrMM_GCTHRESCNT;
  const KRT_PROC collector = xrMM_COLLECTOR;
  const bool started = xrMM_O2MM_init != 0;
};

// The base of every fixture whose tests change a heap setting: the settings
// are saved before SetUp and put back after TearDown.
class HeapSettingsTest : public ::testing::Test {
 protected:
  const HeapSettings saved_settings;
};

// A collection that scans no stack, whatever xrMM_GCAUTO says: only what the
// globals reach survives it. The heap it leaves is checked.
inline void collect_without_stack_scan() {
  const HeapSettings saved;
  xrMM_GCAUTO = 0;
  EXPECT_EQ(collect_and_check(), "");
}
