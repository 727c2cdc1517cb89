// The developer's console: the keys it takes and the ones it leaves to the game, the line typed
// and evaluated, the lines recalled, and which diagnostics it shows.
#include "UDeveloperConsole.h"
#include "platform/UKeyCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Types Text as the host hands it on: a key press per character.
void Type(TDeveloperConsole& Console, const std::u32string& Text) {
  for (const char32_t C : Text) {
    EXPECT_TRUE(Console.KeyPress(C));
  }
}

} // namespace

TEST(DeveloperConsole, TakesKeysOnlyWhileItsLineIsOpenAndEvaluatesWhatIsTyped) {
  std::vector<std::string> Evaluated;
  TDeveloperConsole Console([&](const std::string& Line) {
    Evaluated.push_back(Line);
    return "= " + std::to_string(Line.size());
  });
  // Closed: the game's keys are the game's; ` opens the line (its character is never typed).
  EXPECT_FALSE(Console.KeyDown('A'));
  EXPECT_FALSE(Console.KeyPress(U'a'));
  EXPECT_TRUE(Console.KeyDown(VK_OEM_3));
  EXPECT_TRUE(Console.KeyPress(U'`'));
  ASSERT_TRUE(Console.IsOpen());
  Type(Console, U"O.Ké");
  EXPECT_TRUE(Console.KeyDown(VK_BACK)); // a whole character, not a byte of one
  Type(Console, U"ey.Visible");
  EXPECT_EQ(Console.Input(), "O.Key.Visible");
  EXPECT_TRUE(Console.KeyDown('P')); // the game gets no keys while the line is open
  EXPECT_TRUE(Console.KeyDown(VK_RETURN));
  EXPECT_EQ(Evaluated, std::vector<std::string>{"O.Key.Visible"});
  ASSERT_GE(Console.Lines().size(), 2u);
  EXPECT_EQ(Console.Lines()[Console.Lines().size() - 2], "> O.Key.Visible");
  EXPECT_EQ(Console.Lines().back(), "= 13");
  EXPECT_EQ(Console.Input(), "");
  // Up recalls the line typed before, Down goes back to a new one; Enter on nothing does nothing.
  Console.KeyDown(VK_UP);
  EXPECT_EQ(Console.Input(), "O.Key.Visible");
  Console.KeyDown(VK_DOWN);
  EXPECT_EQ(Console.Input(), "");
  Console.KeyDown(VK_RETURN);
  EXPECT_EQ(Evaluated.size(), 1u);
  // Esc closes the line, and the keys are the game's again.
  EXPECT_TRUE(Console.KeyDown(VK_ESCAPE));
  EXPECT_FALSE(Console.IsOpen());
  EXPECT_FALSE(Console.KeyDown(VK_ESCAPE));
}

TEST(DeveloperConsole, ShowsTheMistakesAndKeepsTheLastLines) {
  TDeveloperConsole Console(nullptr);
  EXPECT_TRUE(TDeveloperConsole::NamesAMistake("Script error in OnPick of Bottle"));
  EXPECT_TRUE(TDeveloperConsole::NamesAMistake("Not found Gfx Demo\\Nothing.png"));
  EXPECT_TRUE(TDeveloperConsole::NamesAMistake("Cannot load the location Bakery.loc: ..."));
  EXPECT_FALSE(TDeveloperConsole::NamesAMistake("Items page 1 of 2"));
  for (size_t I = 0; I < TDeveloperConsole::CMaxLines + 3; ++I) {
    Console.AddLine("line " + std::to_string(I) + "\nand its detail");
  }
  EXPECT_EQ(Console.Lines().size(), TDeveloperConsole::CMaxLines);
  EXPECT_EQ(Console.Lines().front(), "line 3 ...");
  // Without a script engine the line says so.
  Console.KeyDown(VK_OEM_3);
  Console.KeyPress(U'1');
  Console.KeyDown(VK_RETURN);
  EXPECT_EQ(Console.Lines().back(), "(no script engine)");
}
