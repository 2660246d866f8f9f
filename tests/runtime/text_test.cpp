#include "calcora/runtime/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/message_loop.h"

namespace calcora {
namespace {

std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

struct CutCase {
  const char* Name;
  std::string Text;
  std::size_t Bytes;  // length after the cut
};

TEST(Text, CutAfterThe255thCharacter) {
  const std::string a254(254, 'a');
  const std::string a255(255, 'a');
  const CutCase cases[] = {
      {.Name = "short", .Text = "abc", .Bytes = 3},
      {.Name = "exactly 255", .Text = a255, .Bytes = 255},
      {.Name = "ascii too long", .Text = std::string(300, 'a'), .Bytes = 255},
      {.Name = "two-byte 255th kept whole", .Text = a254 + "\u00E9x", .Bytes = 256},
      {.Name = "four-byte 255th kept whole", .Text = a254 + "\U0001F600b", .Bytes = 258},
      {.Name = "256th not split", .Text = a255 + "\u00E9", .Bytes = 255},
      {.Name = "fewer characters than bytes", .Text = std::string(200, 'a') + std::string(
                                                         "\u00E9\u00E9\u00E9\u00E9\u00E9"),
       .Bytes = 210},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutLength(c.Text), c.Bytes) << c.Name;
    EXPECT_EQ(CutText(c.Text), c.Text.substr(0, c.Bytes)) << c.Name;
    std::string s = c.Text;
    CutTextInPlace(s);
    EXPECT_EQ(s, c.Text.substr(0, c.Bytes)) << c.Name;
  }
  EXPECT_EQ(CutLength("h\u00E9llo", 2), 3u);
  EXPECT_EQ(CutLength("abc", 0), 0u);
}

TEST(Text, CutNeverSplitsACodePoint) {
  const char* const pieces[] = {"a", "\u00E9", "\u20AC", "\U0001F600"};
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::string s;
    const int n = 200 + static_cast<int>(rng() % 150);
    for (int i = 0; i < n; ++i) s += pieces[rng() % 4];
    const std::size_t cut = CutLength(s);
    ASSERT_TRUE(cut == s.size() || (static_cast<unsigned char>(s[cut]) & 0xC0) != 0x80);
    ASSERT_EQ(CodePoints(s.substr(0, cut)), std::min<std::size_t>(n, 255));
  }
}

// Bytes that start no well-formed UTF-8 sequence are one character each, so no text,
// however malformed, is kept longer than 255 characters of at most four bytes.
TEST(Text, EveryInvalidByteIsOneCharacter) {
  struct Case {
    const char* Name;
    std::string Bytes;  // invalid as a whole, every byte on its own
  };
  const Case cases[] = {
      {.Name = "lone continuation", .Bytes = "\x80\xBF"},
      {.Name = "overlong two-byte", .Bytes = "\xC0\x80\xC1\xBF"},
      {.Name = "overlong three-byte", .Bytes = "\xE0\x9F\xBF"},
      {.Name = "overlong four-byte", .Bytes = "\xF0\x8F\xBF\xBF"},
      {.Name = "surrogate", .Bytes = "\xED\xA0\x80"},
      {.Name = "above U+10FFFF", .Bytes = "\xF4\x90\x80\x80"},
      {.Name = "no such lead", .Bytes = "\xF5\x80\xFE\xFF"},
      {.Name = "cut short", .Bytes = "\xE2\x82"},
  };
  for (const Case& c : cases) {
    std::string text;
    while (text.size() < 20000) text += c.Bytes;
    EXPECT_EQ(CutLength(text), 255u) << c.Name;
    EXPECT_EQ(FirstCharacter(text), text.substr(0, 1)) << c.Name;
    // After 254 ASCII letters the 255th character is the first invalid byte alone.
    EXPECT_EQ(CutLength(std::string(254, 'a') + text), 255u) << c.Name;
  }
  // Well-formed neighbours of the invalid forms stay whole.
  EXPECT_EQ(CutLength("\xE0\xA0\x80" "\xED\x9F\xBF" "\xF4\x8F\xBF\xBF" "\xC2\x80", 3), 10u);
  // A lead byte whose sequence breaks off counts alone; the byte after it starts anew.
  EXPECT_EQ(CutLength("\xE2\x82" "a\u20AC", 3), 3u);
}

// Generated texts of valid characters and invalid bytes: the cut lands on the boundary
// the generator recorded, for any number of characters.
TEST(Text, CutCountsValidCharactersAndInvalidBytes) {
  const char* const valid[] = {"a",     "\u0080",     "\u07FF",     "\u0800", "\uD7FF",
                               "\uE000", "\uFFFF",    "\U00010000", "\U0010FFFF"};
  // Invalid runs and how many characters each is; a run that a continuation byte could
  // complete ("cut short") is always followed by a valid character.
  struct Run {
    const char* Bytes;
    std::size_t Chars;
    bool NeedsValidNext;
  };
  const Run invalid[] = {{.Bytes = "\x80", .Chars = 1, .NeedsValidNext = false},
                         {.Bytes = "\xC1\xBF", .Chars = 2, .NeedsValidNext = false},
                         {.Bytes = "\xED\xB0\x80", .Chars = 3, .NeedsValidNext = false},
                         {.Bytes = "\xF8", .Chars = 1, .NeedsValidNext = false},
                         {.Bytes = "\xF0\x9F\x98", .Chars = 3, .NeedsValidNext = true},
                         {.Bytes = "\xC3", .Chars = 1, .NeedsValidNext = true}};
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::vector<std::size_t> ends = {0};  // ends[k]: byte length of the first k characters
    bool needValid = false;
    while (ends.size() < 400) {
      if (needValid || rng() % 3 != 0) {
        text += valid[rng() % std::size(valid)];
        ends.push_back(text.size());
        needValid = false;
      } else {
        const Run& run = invalid[rng() % std::size(invalid)];
        for (std::size_t b = 0; b < run.Chars; ++b) {
          text += run.Bytes[b];
          ends.push_back(text.size());
        }
        needValid = run.NeedsValidNext;
      }
    }
    for (const std::size_t chars : {std::size_t{1}, std::size_t{100}, MaxTextLength}) {
      ASSERT_EQ(CutLength(text, chars), ends[chars]) << "round " << round << ", " << chars;
    }
    ASSERT_LE(CutText(text).size(), 4 * MaxTextLength);
  }
}

TEST(Text, CasingFoldsAsciiLettersOnly) {
  EXPECT_EQ(UpperCase("a1z\u00E9@sum("), "A1Z\u00E9@SUM(");
  EXPECT_EQ(LowerCase("@SUM(A1.\u00C0B)"), "@sum(a1.\u00C0b)");
  EXPECT_EQ(FirstCharacter("\u202Fx"), "\u202F");
  EXPECT_EQ(FirstCharacter(""), "");
}

TEST(FormatSettings, DefaultsAndReset) {
  Settings().DecimalSeparator = ",";
  Settings().NegCurrFormat = 8;
  ResetSettings();
  const FormatSettings& fs = Settings();
  EXPECT_EQ(fs.ThousandSeparator, ",");
  EXPECT_EQ(fs.DecimalSeparator, ".");
  EXPECT_EQ(fs.CurrencyString, "$");
  EXPECT_EQ(fs.CurrencyFormat, 0);
  EXPECT_EQ(fs.NegCurrFormat, 0);
  EXPECT_EQ(fs.DateSeparator, "/");
  EXPECT_EQ(fs.ShortDateOrder, TDateOrder::MDY);
  EXPECT_EQ(fs.TimeSeparator, ":");
  EXPECT_EQ(fs.TimeAMString, "AM");
  EXPECT_EQ(fs.TimePMString, "PM");
}

int g_turns = 0;

TEST(MessageLoop, HookRunsOnEveryTurn) {
  ProcessMessages();  // no hook: nothing happens
  SetMessageLoopHook([] { ++g_turns; });
  ProcessMessages();
  ProcessMessages();
  EXPECT_EQ(g_turns, 2);
  SetMessageLoopHook(nullptr);
  ProcessMessages();
  EXPECT_EQ(g_turns, 2);
  EXPECT_EQ(GetMessageLoopHook(), nullptr);
}

TEST(Errors, PlatformMessages) {
  struct MessageCase {
    std::string Got;
    const char* Want;
  };
  const MessageCase cases[] = {
      {.Got = EConvertError::InvalidFloat("1x").what(),
       .Want = "'1x' is not a valid floating point value"},
      {.Got = EConvertError::InvalidInteger("").what(), .Want = "'' is not a valid integer value"},
      {.Got = EConvertError::InvalidDate("2/30").what(), .Want = "'2/30' is not a valid date"},
      {.Got = EConvertError::InvalidTime("x").what(), .Want = "'x' is not a valid time"},
      {.Got = EOverflow().what(), .Want = "Floating point overflow"},
      {.Got = EZeroDivide().what(), .Want = "Floating point division by zero"},
      {.Got = EDivByZero().what(), .Want = "Division by zero"},
      {.Got = EInvalidOp().what(), .Want = "Invalid floating point operation"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want);
  // One base class, so that the application's handler catches them all.
  EXPECT_THROW(throw EOverflow(), EPlatformError);
  EXPECT_THROW(throw EConvertError::InvalidDate("x"), EPlatformError);
}

}  // namespace
}  // namespace calcora
