/*
 * Checks the nesting counters for JSON and XML, which ignore brackets inside strings, attribute
 * values, comments and CDATA. It checks the rewriting of JSON integers too wide for 64 bits into
 * doubles before parsing, and the XML check that lets only a known subset reach the parser.
 */
#include "foundation/core/JsonText.h"
#include "foundation/core/NestingDepth.h"
#include "foundation/core/XmlText.h"

#include <gtest/gtest.h>

namespace norva::foundation::core {
namespace {

TEST(NestingDepth, CountsOnlyRealNesting) {
  // Object, array and array give depth 3.
  EXPECT_TRUE(jsonNestingWithin("{\"a\": [[1]]}", 3));
  EXPECT_FALSE(jsonNestingWithin("{\"a\": [[1]]}", 2));
  // Brackets inside a string, even after an escaped quote, do not count, so only the object's
  // level 1 remains.
  EXPECT_TRUE(jsonNestingWithin("{\"a\": \"[[[[[\\\"[[[\"}", 1));
  // Closing brackets with no opener do not raise the depth.
  EXPECT_TRUE(jsonNestingWithin("]]]]", 1));

  // Self-closing elements add no depth, and neither does the declaration or the "<C>" inside an
  // attribute, so only A counts. In the next case the open A and B make 2.
  EXPECT_TRUE(xmlNestingWithin("<?xml version=\"1.0\"?><A><B x=\"<C>\"/><B/></A>", 1));
  EXPECT_FALSE(xmlNestingWithin("<A><B><C/></B></A>", 1));
  EXPECT_TRUE(xmlNestingWithin("<A><B><C/></B></A>", 2));
  EXPECT_TRUE(xmlNestingWithin("<A><!-- <B><C> --><![CDATA[<D><E>]]></A>", 1));
  // Siblings follow one another, so the depth returns to 1 for each of them.
  EXPECT_TRUE(xmlNestingWithin("<A></A><B></B><C></C>", 1));
  EXPECT_FALSE(xmlNestingWithin(juce::String::repeatedString("<a>", 300)));
}

TEST(JsonText, IntegersBeyondSixtyFourBitsAreReadAsDoubles) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"[9223372036854775807, -9223372036854775807]",
       "[9223372036854775807, -9223372036854775807]"},
      {"[9223372036854775808]", "[9.223372036854776e+18]"},
      {"{\"n\": -  12345678901234567890123, \"s\": \"12345678901234567890123\"}",
       "{\"n\": -1.2345678901234568e+22, \"s\": \"12345678901234567890123\"}"},
      {"[12345678901234567890.5e2, 00000000000000000000001]",
       "[1.2345678901234568e+21, 00000000000000000000001]"},
      {"[1"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000]",
       "[null]"},
      {"[1e999, 0.1, x12345678901234567890123]", "[1e999, 0.1, x12345678901234567890123]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(withWideIntegersAsDoubles(c.text), c.expected) << c.text;

  // parseUserJson applies the same rewriting before parsing, so "big" arrives as a double rather
  // than failing.
  const auto parsed = parseUserJson("{\"big\": 123456789012345678901234567890, \"ok\": 5}");
  ASSERT_TRUE(parsed.isObject());
  EXPECT_DOUBLE_EQ(static_cast<double>(parsed["big"]), 1.2345678901234568e+29);
  EXPECT_EQ(static_cast<int>(parsed["ok"]), 5);
  EXPECT_TRUE(parseUserJson("not json").isVoid());
  // Unparsable text and 1000 unclosed brackets both give void rather than a partial value.
  EXPECT_TRUE(parseUserJson(juce::String::repeatedString("[", 1000)).isVoid());
}

TEST(XmlText, OnlyTheSubsetTheReaderHandlesSafelyIsParsed) {
  const struct {
    const char* text;
    bool safe;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PARAMETERS><PARAM id=\"a\"/></PARAMETERS>",
       true},
      {"  <PARAMETERS/>", true},
      {"<A><!-- note --></A>", true},
      // A processing instruction followed by text inside an element hangs the reader.
      {"<A><?x?>b</A>", false},
      {"<?xml version=\"1.0\"?><A/><?x?>", false},
      {"<A/><?xml version=\"1.0\"?>", false},
      {"<?xml version=\"1.0\"", false},
      {"<?xml version=\"1.0\"?><!DOCTYPE A [<!ENTITY a \"&a;\">]><A>&a;</A>", false},
      {"<A><!entity x></A>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xmlWithinSafeSubset(c.text), c.safe) << c.text;
    // Unsafe text must also be refused by parseUserXml, not only flagged by the check.
    if (!c.safe) {
      EXPECT_EQ(parseUserXml(c.text), nullptr) << c.text;
    }
  }
  // A declaration followed by CRLF before the root is inside the subset and parses to its root
  // element.
  const auto xml = parseUserXml(cases[0].text);
  ASSERT_NE(xml, nullptr);
  EXPECT_TRUE(xml->hasTagName("PARAMETERS"));
  EXPECT_EQ(parseUserXml(""), nullptr);
}

} // namespace
} // namespace norva::foundation::core
