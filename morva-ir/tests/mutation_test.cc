// Mutation-log lines and the byte-bounded cut of long texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "morva-ir/logic/mutation/ir_mutation.h"

namespace morva::ir {
namespace {

// Checks the two helpers behind mutation-log lines: one cuts a text to a number of bytes without
// splitting a UTF-8 character, the other turns a mutation into a label, a target and a detail. The
// second test feeds overlong texts to show which limit applies where: 40 bytes for replaced text,
// 30 for the URL of an HttpFetch and 20 for its callback. Both tests compare whole results, so a
// change of spacing or of a limit shows up here.
TEST(TruncateForLog, CutsAtCharacterBoundaries) {
  const std::string ascii45(45, 'a');
  const std::string ascii40(40, 'b');
  std::string euros;  // twenty 3-byte characters
  for (int i = 0; i < 20; ++i) euros += "\u20ac";
  const std::string letters_then_two_byte = std::string(39, 'c') + "\u00e9";  // 41 bytes

  // Twenty bytes hold six whole euro signs, 18 bytes, and a part of the seventh, which is dropped.
  // Likewise a limit of 40 falls inside the two-byte character that ends the 41-byte text, so 39
  // bytes remain. If not even the first character fits, the result is empty.
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {ascii45, 40, std::string(40, 'a')},
      {ascii40, 40, ascii40},
      {euros, 20, euros.substr(0, 18)},
      {letters_then_two_byte, 40, std::string(39, 'c')},
      {"\u20ac", 2, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncate_for_log(c.text, c.limit), c.expected) << c.text.size() << " bytes, limit " << c.limit;
  }
  // A view into the text, nothing copied.
  EXPECT_EQ(truncate_for_log(ascii45, 40).data(), ascii45.data());
}

TEST(DescribeMutation, GivesLabelTargetAndDetailPerKind) {
  using namespace mutation;
  const std::string arrow = " \u2192 ";
  const std::string url45(45, 'u');
  const std::string callback25(25, 'k');

  // One and two slots are both tried because the word changes: 1 slot, but 0 slots and 2 slots.
  // The counts of IrDiff and AugmentPendingForm keep the plural, as in 1 ops.
  SetSlots one;
  one.slots.push_back({"main", {}, std::nullopt});
  SetSlots two = one;
  two.slots.push_back({"side", {}, DataDocument{}});

  struct Case {
    IrMutation mutation;
    MutationLogLine expected;
  };
  // Quotes inside a text are not escaped, and an overlay without a second value keeps the space
  // after its name. An absent method shows as GET, while a given one keeps its spelling, as post
  // does. The body and headers of an HttpFetch do not appear, and a payload shows only that it is
  // there, even when it is an empty object.
  const Case cases[] = {
      {ReplaceText{"t1", "say \"hi\""}, {"ReplaceText", "t1", "\"say \"hi\"\""}},
      {ReplaceText{"t1", std::string(100, 'x')}, {"ReplaceText", "t1", "\"" + std::string(40, 'x') + "\""}},
      {ReplaceText{"t1", ""}, {"ReplaceText", "t1", "\"\""}},
      {AugmentPendingForm{"f", {{"a", "1"}}}, {"AugmentPendingForm", "f", "1 extra keys"}},
      {CancelFormSubmit{"f"}, {"CancelFormSubmit", "f", "cancel pending submit"}},
      {OpenOverlay{"menu", std::nullopt}, {"OpenOverlay", "", "menu "}},
      {OpenOverlay{"menu", "wide"}, {"OpenOverlay", "", "menu wide"}},
      {CloseOverlay{}, {"CloseOverlay", "", "dismiss overlay"}},
      {HttpGetReplaceText{url45, "t", std::nullopt}, {"HttpGetReplaceText", "t", "GET " + url45.substr(0, 40) + " field=body"}},
      {HttpGetReplaceText{"/a", "t", "title"}, {"HttpGetReplaceText", "t", "GET /a field=title"}},
      {IrDiff{{IrDiffOp{}}}, {"IrDiff", "", "1 ops"}},
      {HttpFetch{url45, callback25, std::nullopt, std::nullopt, std::nullopt},
       {"HttpFetch", "", "GET " + url45.substr(0, 30) + " cb=" + callback25.substr(0, 20)}},
      {HttpFetch{"/x", "cb", "post", "body", std::unordered_map<std::string, std::string>{}},
       {"HttpFetch", "", "post /x cb=cb"}},
      {CancelHttpRequest{18446744073709551615ULL}, {"CancelHttpRequest", "", "id=18446744073709551615"}},
      {MountPartial{"slot", "/p.json"}, {"MountPartial", "slot", "url=/p.json"}},
      {DispatchIntent{"", std::nullopt}, {"DispatchIntent", "", ""}},
      {DispatchIntent{"", JsonValue(Json::object())}, {"DispatchIntent", "", " +payload"}},
      {SetColor3D{"c", "cube", "#ff0000"}, {"3D:SetColor", "c", "cube" + arrow + "#ff0000"}},
      {SetVisible3D{"c", "cube", false}, {"3D:SetVisible", "c", "cube" + arrow + "false"}},
      {SetTransform3D{"c", std::string(25, 'o')}, {"3D:SetTransform", "c", "obj=" + std::string(20, 'o')}},
      {SetCamera3D{"c"}, {"3D:SetCamera", "c", "update camera"}},
      {SetSlots{}, {"SetSlots", "", "0 slots"}},
      {one, {"SetSlots", "", "1 slot"}},
      {two, {"SetSlots", "", "2 slots"}},
  };
  for (const auto& c : cases) {
    // The index tells which alternative of the mutation failed, as the cases carry no label of
    // their own.
    EXPECT_EQ(describe_mutation(c.mutation), c.expected) << "kind " << c.mutation.index();
  }
}

}  // namespace
}  // namespace morva::ir
