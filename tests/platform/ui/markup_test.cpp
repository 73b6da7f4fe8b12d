/*
 * Checks the parser that splits text with size tags into runs, and its escaping and stripping
 * helpers. Sizes nest like a stack: a tag holds until its closing tag brings back the size around
 * it, starting from the base size passed in, 10 here. A malformed tag stays visible as text, and
 * escaped text has to come through the parser unchanged.
 */
#include "platform/ui/markup.h"

#include <gtest/gtest.h>

namespace arena::ui {
namespace {

// `expected` lists the runs in order, with the tags removed and the sizes resolved to numbers.
struct MarkupCase {
    const char* text;
    std::vector<TextRun> expected;
};

TEST(SizeMarkupTest, SplitsTextIntoRunsOfTheirSizes) {
    // A percentage refers to the enclosing size: 50% inside 20 gives 10, where the base would give
    // 5. A sign makes the value relative: 10 + 4 = 14 and 10 - 4 = 6. A tag pair around nothing
    // yields no run.
    const MarkupCase cases[] = {
        {"plain", {{"plain", 10}}},
        {"", {}},
        {"<size=3>LVL </size>4", {{"LVL ", 3}, {"4", 10}}},
        {"a<size=20>b<size=50%>c</size>d</size>e",
         {{"a", 10}, {"b", 20}, {"c", 10}, {"d", 20}, {"e", 10}}},
        {"<size=+4>up</size><size=-4>down</size>", {{"up", 14}, {"down", 6}}},
        {"<size=2.5>x", {{"x", 2.5f}}},                      // unclosed: to the end
        {"<size=10>same</size> size", {{"same size", 10}}},  // equal neighbours merge
        {"<SIZE=3>caps</Size>", {{"caps", 3}}},
        {"<size=3></size>", {}},
    };
    for (const MarkupCase& c : cases) {
        EXPECT_EQ(ParseSizeMarkup(c.text, 10), c.expected) << c.text;
    }
}

TEST(SizeMarkupTest, MalformedTagsAreKeptAsText) {
    const char* literal[] = {
        "a </size> b",  // a closing tag with nothing open
        "<size=>x",     // no value
        "<size=abc>x",  // not a number
        "<size=3x",     // never closed
        "<size=1e2>x",  // exponents are not sizes
        "<size=+5%>x",  // relative and percent at once
        "<b>bold</b>",  // other tags
        "1 < 2 > 0",
    };
    // One run at the base size means that the tag neither vanished nor changed the size of what
    // follows.
    for (const char* text : literal) {
        std::vector<TextRun> runs = ParseSizeMarkup(text, 10);
        // Stops the test on a wrong count, since runs[0] is read next.
        ASSERT_EQ(runs.size(), 1u) << text;
        EXPECT_EQ(runs[0], (TextRun{text, 10})) << text;
    }
}

TEST(SizeMarkupTest, EscapedTextReadsAsItself) {
    const char* texts[] = {
        "<size=99>big</size>",
        "<<size=3>",
        "a </size> b",
        "1 << 2",
        "<SIZE=+4>x",
        "<size=3><size=4>",
        "plain",
        "",
        "<",
        "<<<",
    };
    for (const char* text : texts) {
        std::vector<TextRun> runs = ParseSizeMarkup(EscapeSizeMarkup(text), 10);
        std::string read;
        // The pieces are joined because the number of runs does not matter here, just their size
        // and the text they add up to.
        for (const TextRun& r : runs) {
            EXPECT_EQ(r.size, 10) << text;
            read += r.text;
        }
        EXPECT_EQ(read, text);
    }
    // Inside authored markup.
    EXPECT_EQ(ParseSizeMarkup("<size=3>by </size>" + EscapeSizeMarkup("<size=9>x"), 10),
              (std::vector<TextRun>{{"by ", 3}, {"<size=9>x", 10}}));
}

TEST(SizeMarkupTest, StrippingLeavesTheVisibleText) {
    EXPECT_EQ(StripSizeMarkup("<size=3>LVL </size>12"), "LVL 12");
}

}  // namespace
}  // namespace arena::ui
