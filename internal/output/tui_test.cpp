// The terminal-UI loop: message delivery, redraw in place, print above.

#include <thread>

#include <gtest/gtest.h>

#include "internal/output/clock_test.hpp"
#include "internal/output/tui.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::output::tui {
namespace {

// Messages carry no tag: the model tells SetView and Later apart by the type held in the Msg.
struct SetView {
  std::string view;
};
struct Later {
  std::string view;
};

// Shows whatever it was last told; `Later` arrives again after a delay.
class EchoModel : public Model {
 public:
  explicit EchoModel(std::string initial) : view_(std::move(initial)) {}
  Cmd Init() override { return Cmd::None(); }
  // The pointer form of any_cast gives null when the type differs, so a message of an unknown type
  // falls through to None and leaves the view as it was.
  Cmd Update(const Msg& msg) override {
    if (auto* s = std::any_cast<SetView>(&msg)) view_ = s->view;
    // The delayed message is a SetView, not another Later, so it changes the view when it arrives
    // and starts no further timer.
    if (auto* l = std::any_cast<Later>(&msg)) return Cmd::After(std::chrono::milliseconds(20), SetView{l->view});
    if (msg.type() == typeid(int)) return Cmd::Quit();
    return Cmd::None();
  }
  std::string View() const override { return view_; }

 private:
  std::string view_;
};

TEST(ProgramTest, RedrawsInPlaceAndPrintsAbove) {
  platform::StringWriter out;
  Program prog(std::make_unique<EchoModel>("a"), out);
  std::thread loop([&] { prog.Run(); });
  EXPECT_TRUE(prog.Send(SetView{"b"}));
  EXPECT_TRUE(prog.Send(SetView{"b"}));  // unchanged view: nothing written
  EXPECT_TRUE(prog.Println("warn\n"));
  EXPECT_TRUE(prog.Send(SetView{"two\nlines"}));
  EXPECT_TRUE(prog.Send(SetView{"c"}));
  EXPECT_TRUE(prog.Quit());
  loop.join();
  // A one-line view is wiped with a carriage return and an erase. Replacing "two\nlines" also
  // moves the cursor up one row and erases that, as two rows were drawn. The second "b" leaves no
  // trace, and "warn" is followed by the view drawn again.
  EXPECT_EQ(out.str(),
            "a"
            "\r\x1b[2K" "b"
            "\r\x1b[2K" "warn\r\n" "b"
            "\r\x1b[2K" "two\r\nlines"
            "\r\x1b[2K\x1b[1A\x1b[2K" "c"
            "\r\n");
  EXPECT_TRUE(prog.Ended());
  EXPECT_FALSE(prog.Send(SetView{"late"})) << "a finished loop takes nothing";
}

TEST(ProgramTest, DelayedMessagesArriveAndModelCanQuit) {
  ManualClock clock;
  platform::StringWriter out;
  Program prog(std::make_unique<EchoModel>(""), out, clock);
  std::thread loop([&] { prog.Run(); });
  clock.WaitForSleepers(1);  // the loop waits for messages
  EXPECT_TRUE(prog.Send(Later{"later"}));
  clock.Advance(std::chrono::milliseconds(19));
  EXPECT_EQ(out.str(), "") << "not before its delay";
  // 19 ms falls one short of the model's 20 ms delay; with these 181 ms the clock stands at 200
  // ms, past the due time.
  clock.Advance(std::chrono::milliseconds(181));
  EXPECT_TRUE(prog.Send(0));  // the model quits on an int
  loop.join();
  EXPECT_EQ(out.str(), "later\r\n");
}

TEST(ProgramTest, SendBeforeRunWaitsForTheLoop) {
  ManualClock clock;
  platform::StringWriter out;
  Program prog(std::make_unique<EchoModel>(""), out, clock);
  std::thread sender([&] { EXPECT_TRUE(prog.Send(SetView{"x"})); });
  clock.WaitForSleepers(1);  // the sender is blocked in Send
  std::thread loop([&] { prog.Run(); });
  sender.join();
  EXPECT_TRUE(prog.Quit());
  loop.join();
  EXPECT_EQ(out.str(), "x\r\n");
}

TEST(ProgramTest, EmptyViewDrawsNothingAndPrintedTextStillAppears) {
  platform::StringWriter out;
  Program prog(std::make_unique<EchoModel>(""), out);
  std::thread loop([&] { prog.Run(); });
  EXPECT_TRUE(prog.Println("one\ntwo"));
  EXPECT_TRUE(prog.Quit());
  loop.join();
  // The line feed after "two" comes from Println. With an empty view the end of the loop adds
  // none, unlike the tests that finish with a view on the terminal.
  EXPECT_EQ(out.str(), "one\r\ntwo\r\n");
}

}  // namespace
}  // namespace vestak::output::tui
