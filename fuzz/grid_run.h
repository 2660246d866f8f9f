// A random run of grid operations on a TCalcora shown on a form, with event handlers
// and slots of its signals
// that themselves change the sheet (insert and delete lines, add rows as the view
// scrolls, make a new sheet, remove controls, replace their own handlers, raise
// errors, let pending events run). After every operation the grid is checked: the
// store is sound, the control index matches the records, every control a cell holds
// is alive, named and shown at its cell, no record's entry changed unless something
// wrote it, and the shown texts follow the display rules.
//
// The choices come from a byte stream (the libFuzzer target) or from a seeded
// generator (the plain run). Needs a running TApplication (see InstallErrorCounter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace calcora {
class TApplication;
}

namespace calcora::gridrun {

// Where each choice comes from: Next(n) gives 0..n-1.
class TChoices {
 public:
  virtual ~TChoices() = default;
  virtual unsigned Next(unsigned n) = 0;
  // No more choices: the run ends after the current operation.
  virtual bool Exhausted() const { return false; }
};

class TByteChoices : public TChoices {
 public:
  TByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned Next(unsigned n) override;
  bool Exhausted() const override { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class TSeededChoices : public TChoices {
 public:
  explicit TSeededChoices(std::uint64_t seed) : rng_(seed) {}
  unsigned Next(unsigned n) override { return n <= 1 ? 0 : static_cast<unsigned>(rng_() % n); }

 private:
  std::mt19937_64 rng_;
};

// Known faults that end a run at once can be stepped around, so that a run reaches the
// others; each is off by default, and a run with it on no longer checks that fault.
struct TOptions {
  // Never a second control that takes the focus (combo box, spin edit, button) in a
  // cell that already holds one.
  bool OneFocusControlPerCell = false;
  // No handler deletes rows while the view's scrolling can fire OnTopLeftChanged
  // (handlers of OnTopLeftChanged add rows only).
  bool NoDeleteRowWithEndlessScroll = false;
};

// Reads the switches above from CALCORA_GRIDRUN_AVOID, a comma-separated list of
// "two-focus-controls" and "delete-with-endless-scroll".
TOptions OptionsFromEnvironment();

// The application shows caught errors through a counter, and goes on.
void InstallErrorCounter(TApplication& app);
long ShownErrors();

class TGridRun {
 public:
  explicit TGridRun(TChoices& choices, const TOptions& options = {});
  ~TGridRun();
  TGridRun(const TGridRun&) = delete;
  TGridRun& operator=(const TGridRun&) = delete;

  // One operation and the checks after it. False once the choices are exhausted or a
  // check failed (Fault() tells which).
  bool Step();
  const std::string& Fault() const;
  // The operations performed so far, the last one described (before the first: the
  // grid made and its handlers), and the errors raised by handlers that reached the
  // harness directly (those raised under Qt's event dispatch reach the application's
  // handler: ShownErrors).
  long Steps() const;
  const std::string& Last() const;
  long CaughtErrors() const;

 private:
  struct TState;
  std::unique_ptr<TState> s_;
};

}  // namespace calcora::gridrun
