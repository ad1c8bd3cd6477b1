/*
 * Pins the exact bytes that styling produces, then checks that stripping and measuring undo or
 * ignore them. Expected strings spell out the sequences, so a change in parameter order or reset
 * placement fails here.
 */
#include <gtest/gtest.h>

#include "internal/termtext/ansi.hpp"

namespace vestak::termtext {
namespace {

TEST(Style, BoldForegroundWrapsTextInOneSequenceAndReset) {
  EXPECT_EQ(Style().Bold().Foreground("2").Render("ok"), "\x1b[1;32mok\x1b[0m");
  EXPECT_EQ(Style().Reverse().Render("x"), "\x1b[7mx\x1b[0m");
  EXPECT_EQ(Style().Foreground("9").Render("x"), "\x1b[91mx\x1b[0m");
}

// "purple" is not a palette number, so no sequence is written at all, not even a reset.
TEST(Style, NoAttributesLeavesTextButConvertsTabs) {
  EXPECT_EQ(Style().Render("plain"), "plain");
  EXPECT_EQ(Style().Foreground("purple").Render("x"), "x");
  EXPECT_EQ(Style().Render("a\tb"), "a    b");
}

TEST(Style, TabsKeptWhenSwitchedOff) {
  EXPECT_EQ(Style().Bold().TabWidth(kKeepTabs).Render("a\tb"), "\x1b[1ma\tb\x1b[0m");
  EXPECT_EQ(Style().Bold().Render("a\tb"), "\x1b[1ma    b\x1b[0m");
}

// The empty middle line and the one after the final line feed stay bare.
TEST(Style, EachLineStyledOnItsOwn) {
  EXPECT_EQ(Style().Bold().Render("a\n\nb\n"), "\x1b[1ma\x1b[0m\n\n\x1b[1mb\x1b[0m\n");
}

TEST(StripANSI, RemovesCSIOSCAndShortEscapes) {
  EXPECT_EQ(StripANSI("\x1b[1;32mok\x1b[0m"), "ok");
  EXPECT_EQ(StripANSI("\x1b]8;;https://x\x1b\\link\x1b]8;;\x07!"), "link!");
  // The literal is split because a hex escape takes every hex digit that follows, and "c" and "b"
  // are both such digits.
  EXPECT_EQ(StripANSI("a\x1b" "cb"), "ab");
  EXPECT_EQ(StripANSI("no escapes"), "no escapes");
  EXPECT_EQ(StripANSI("dangling\x1b"), "dangling");
}

TEST(Width, IgnoresEscapesAndCountsWideCharacters) {
  EXPECT_EQ(Width(Style().Bold().Foreground("1").Render("abc")), 3u);
  EXPECT_EQ(Width("\xe6\x97\xa5\xe6\x9c\xac"), 4u);   // two wide characters
  EXPECT_EQ(Width("e\xcc\x81"), 1u);                  // e with a combining accent
  EXPECT_EQ(Width("ab\nabcd\nx"), 4u);                // the widest line
  // An arrow of three bytes takes one cell; the sequences around it count zero.
  EXPECT_EQ(LineWidth("\x1b[7m\xe2\x86\x92\x1b[0m"), 1u);
  EXPECT_EQ(Width(""), 0u);
}

TEST(SplitLines, EveryLineFeedEndsALine) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(SplitLines(""), Lines{""});
  EXPECT_EQ(SplitLines("one"), Lines{"one"});
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(SplitLines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\n"), (Lines{"a", ""}));
}

}  // namespace
}  // namespace vestak::termtext
