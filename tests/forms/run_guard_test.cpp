// The one run guard: the flag of each kind of run and the cursor come back
// however the run ends.
#include "forms/run_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/scripted_host.h"

namespace larkspire {
namespace {

TEST(RunGuard, FlagAndCursorComeBackOnEveryWayOut) {
  const struct {
    const char* name;
    TRunKind kind;
    bool hourGlass;
    bool throws;
  } cases[] = {
      {"check run", TRunKind::Check, true, false},
      {"check run that throws", TRunKind::Check, true, true},
      {"export", TRunKind::Export, false, false},
      {"export that throws", TRunKind::Export, false, true},
      {"convert run", TRunKind::Convert, true, false},
      {"convert run ended before the hourglass", TRunKind::Convert, false, false},
      {"convert run that throws", TRunKind::Convert, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    TForm1Controls form(host);
    const bool convert = c.kind == TRunKind::Convert;
    try {
      TRunGuard guard(form, c.kind);
      EXPECT_EQ(form.runningFlag, convert ? 0 : 1);
      EXPECT_EQ(form.convertRunning, convert);
      EXPECT_TRUE(form.RunInProgress());
      // The buttons a press of which the run would refuse; the check button
      // stops a check run, and the export keeps the window as it is.
      const bool check = c.kind == TRunKind::Check;
      const bool run = c.kind != TRunKind::Export;
      EXPECT_EQ(form.BitBtn3.Enabled(), !convert);
      EXPECT_EQ(form.BitBtn4.Enabled(), !run);
      EXPECT_TRUE(form.BitBtn5.Enabled());
      EXPECT_EQ(form.BitBtn6.Enabled(), !check);
      EXPECT_EQ(form.BitBtn8.Enabled(), !run);
      EXPECT_EQ(form.BitBtn9.Enabled(), !run);
      if (run) form.Progress.Start(3);
      if (c.hourGlass) guard.ShowHourGlass();
      EXPECT_EQ(host.cursor, c.hourGlass ? TCursor::HourGlass : TCursor::Default);
      if (c.throws) throw std::runtime_error("handler failed");
    } catch (const std::runtime_error&) {
      EXPECT_TRUE(c.throws);
    }
    EXPECT_EQ(form.runningFlag, 0);
    EXPECT_FALSE(form.convertRunning);
    EXPECT_EQ(host.cursor, TCursor::Default);
    for (const TBitBtn* button : {&form.BitBtn3, &form.BitBtn4, &form.BitBtn5, &form.BitBtn6, &form.BitBtn8,
                                  &form.BitBtn9})
      EXPECT_TRUE(button->Enabled()) << ToUtf8(button->Name());
    EXPECT_FALSE(form.Progress.Active());
  }
}

TEST(RunGuard, LeavesTheCursorAloneUnlessItShowedTheHourglass) {
  ScriptedHost host;
  TForm1Controls form(host);
  {
    TRunGuard guard(form, TRunKind::Convert);
    // Changed by someone else while the run had not yet taken the cursor.
    host.SetCursor(TCursor::HourGlass);
  }
  EXPECT_EQ(host.cursor, TCursor::HourGlass);
}

}  // namespace
}  // namespace larkspire
